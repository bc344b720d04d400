// Runs a test program and tells a failure of the program from the
// machine's hold on the line. Usage: line_held_runner PROGRAM [ARGS...]
//
// On the 2-core VMs here, with spinning processes beside the tests, bytes
// written to a terminal reach their reader seconds late at times, and every
// terminal waits alike (line_canary.h): an answer of the simulated sensor
// then comes past the program's 1.5 s time-out through no fault of the
// program. The runner watches a canary terminal of its own while the
// program runs:
//   - it passes on what the program says when the program passed, or failed
//     while the line was never held a third of that time-out;
//   - a program that failed while the line was held runs again, up to three
//     times in all;
//   - if every run failed with the line held, nothing is known of the
//     program: the runner says so and exits 77, which CTest counts skipped.
// A program that crashed (ended by a signal) fails at once, held or not.
#include "support/line_canary.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {
constexpr int kRuns = 3;
constexpr int kSkipped = 77;

// The program's wait status, or -1 when it could not be started.
int RunOnce(char **argv) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}
}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    LineCanary canary;
    for (int run = 1;; ++run) {
        canary.restart();
        const int status = RunOnce(argv + 1);
        if (status < 0) return 2;
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        const int code = WEXITSTATUS(status);
        if (code == 0 || !canary.valid()) return code;
        const long long held = canary.longestDelay();
        if (held < kThirdOfTimeOutMs) return code;
        if (run == kRuns) {
            std::fprintf(stderr, "%s: failed in each of %d runs while the machine held the line (%lld ms in the last): "
                                 "skipped, nothing is known of the program\n", argv[1], kRuns, held);
            return kSkipped;
        }
        std::fprintf(stderr, "%s: failed while the machine held the line for %lld ms: running it again\n", argv[1], held);
    }
}
