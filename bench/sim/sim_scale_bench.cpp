// Many simulated sensors from one process: what the simulator costs a
// sensor, and whether each still answers at the line's pace.
//
//   bench_sim_scale [seconds] [N]...      (default 10 s; N = 1 50 200)
//
// For each N it starts `vivozi-sensor-sim --sensors N` (paced, the one
// beside this program unless VIVOZI_SIM names another), opens every device
// and, from one epoll loop, asks each for run frames back to back: write the
// 36-byte request, read the 36-byte answer, repeat. A request and its answer
// take 72 byte times on a 19200-baud line, so a sensor can give at most
// 26.67 frames a second. It reports the simulator's CPU a sensor (utime +
// stime from /proc over the run), its wake-ups (voluntary context switches)
// a frame, the frames a second of each sensor against the line limit (the
// lowest and the median), and how long an answer took from its request's
// write (median and 99th percentile, against the 37.5 ms of line time): the
// rest of a frame's time is this client's own turnaround.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/frame_codec.h"

namespace {

constexpr int kFrame = protocol::kFrameBytes;
const double kLineFramesPerSecond =
    static_cast<double>(protocol::kBaudRate) / protocol::kBitsPerByte / (2.0 * kFrame);

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Simulator {
    pid_t pid = -1;
    std::vector<std::string> devices;
};

// Starts the simulator and reads its N device paths; pid -1 on failure.
Simulator StartSimulator(const std::string &binary, int sensors) {
    Simulator sim;
    int out[2];
    if (pipe(out) != 0) return sim;
    const std::string count = std::to_string(sensors);
    sim.pid = fork();
    if (sim.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // An EEPROM file that cannot be written: every sensor keeps the
        // factory set. One sensor is started as before --sensors existed,
        // so that an older simulator (VIVOZI_SIM) can be measured alike.
        if (sensors == 1)
            execl(binary.c_str(), binary.c_str(), "--eeprom", "/dev/null/none", static_cast<char *>(nullptr));
        else
            execl(binary.c_str(), binary.c_str(), "--sensors", count.c_str(), "--eeprom", "/dev/null/none%n",
                  static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    while (static_cast<int>(sim.devices.size()) < sensors) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        std::size_t eol;
        while ((eol = text.find('\n')) != std::string::npos) {
            sim.devices.push_back(text.substr(0, eol));
            text.erase(0, eol + 1);
        }
    }
    close(out[0]);
    return sim;
}

void StopSimulator(Simulator &sim) {
    if (sim.pid <= 0) return;
    kill(sim.pid, SIGTERM);
    waitpid(sim.pid, nullptr, 0);
    sim.pid = -1;
}

// utime + stime of a process in seconds.
double ProcessCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 0; i < 13 && fields >> field; ++i)
        if (i == 11 || i == 12) ticks += std::stod(field);  // fields 14 and 15
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long VoluntarySwitches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return 0;
}

double OwnCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Client {
    int fd = -1;
    int got = 0;
    long frames = 0;
    double sentAt = 0;
    unsigned char answer[kFrame];
};

bool SendRequest(Client &c) {
    static const auto request = [] {
        std::vector<unsigned char> r(kFrame);
        const std::uint16_t words[protocol::kDataWords] = {};
        frame::Encode(r.data(), protocol::kRequestSync, protocol::kRunFrame, words);
        return r;
    }();
    c.got = 0;
    c.sentAt = Now();
    return write(c.fd, request.data(), request.size()) == kFrame;
}

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

// One run with N sensors; false when the simulator or a device fails.
bool Run(const std::string &binary, int sensors, double seconds) {
    Simulator sim = StartSimulator(binary, sensors);
    if (static_cast<int>(sim.devices.size()) != sensors) {
        std::fprintf(stderr, "N=%d: the simulator gave %zu of %d devices\n", sensors, sim.devices.size(), sensors);
        StopSimulator(sim);
        return false;
    }
    std::vector<Client> clients(static_cast<std::size_t>(sensors));
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        Client &c = clients[i];
        c.fd = open(sim.devices[i].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (c.fd < 0 || tcgetattr(c.fd, &t) != 0) {
            std::fprintf(stderr, "N=%d: cannot open %s\n", sensors, sim.devices[i].c_str());
            StopSimulator(sim);
            return false;
        }
        cfmakeraw(&t);
        tcsetattr(c.fd, TCSANOW, &t);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
    }

    const double cpuBefore = ProcessCpu(sim.pid);
    const long switchesBefore = VoluntarySwitches(sim.pid);
    const double ownBefore = OwnCpu();
    const double start = Now();
    for (Client &c : clients) SendRequest(c);
    long wrong = 0;
    std::vector<double> answerTimes;
    std::vector<epoll_event> events(static_cast<std::size_t>(sensors));
    while (Now() - start < seconds) {
        const int n = epoll_wait(ep, events.data(), sensors, 100);
        for (int k = 0; k < n; ++k) {
            Client &c = clients[events[static_cast<std::size_t>(k)].data.u64];
            const ssize_t r = read(c.fd, c.answer + c.got, static_cast<std::size_t>(kFrame - c.got));
            if (r <= 0) continue;
            c.got += static_cast<int>(r);
            if (c.got < kFrame) continue;
            answerTimes.push_back(Now() - c.sentAt);
            const bool runFrame =
                frame::SyncOf(c.answer) == protocol::kAnswerSync && frame::CommandOf(c.answer) == protocol::kRunFrame;
            runFrame ? ++c.frames : ++wrong;
            SendRequest(c);
        }
    }
    const double elapsed = Now() - start;
    const double simCpu = ProcessCpu(sim.pid) - cpuBefore;
    const long switches = VoluntarySwitches(sim.pid) - switchesBefore;
    const double ownCpu = OwnCpu() - ownBefore;
    StopSimulator(sim);
    for (Client &c : clients) close(c.fd);
    close(ep);

    std::vector<double> rates;
    long frames = 0;
    for (const Client &c : clients) {
        rates.push_back(static_cast<double>(c.frames) / elapsed);
        frames += c.frames;
    }
    const double lowest = *std::min_element(rates.begin(), rates.end());
    const double median = Percentile(rates, 0.5);
    const double lineMs = 1000.0 / kLineFramesPerSecond;
    std::printf("N=%-4d %5.1f s  simulator %6.3f %% of a core a sensor (%6.2f %% in all), %5.2f wake-ups a frame\n"
                "       frames/s a sensor: lowest %5.2f = %5.1f %%, median %5.2f = %5.1f %% of the line (%.2f)\n"
                "       request to answer: median %6.2f ms, p99 %6.2f ms (line time %.2f ms)  client %5.2f %% of a "
                "core%s\n",
                sensors, elapsed, 100.0 * simCpu / elapsed / sensors, 100.0 * simCpu / elapsed,
                frames ? static_cast<double>(switches) / static_cast<double>(frames) : 0.0, lowest,
                100.0 * lowest / kLineFramesPerSecond, median, 100.0 * median / kLineFramesPerSecond,
                kLineFramesPerSecond, 1000.0 * Percentile(answerTimes, 0.5), 1000.0 * Percentile(answerTimes, 0.99),
                lineMs, 100.0 * ownCpu / elapsed,
                wrong ? ("  " + std::to_string(wrong) + " wrong answers").c_str() : "");
    std::fflush(stdout);
    return wrong == 0;
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = 10;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (i == 1) {
            seconds = std::atof(argv[i]);
            continue;
        }
        counts.push_back(std::atoi(argv[i]));
    }
    if (seconds <= 0) seconds = 10;
    if (counts.empty()) counts = {1, 50, 200};
    std::string binary;
    if (const char *named = std::getenv("VIVOZI_SIM")) binary = named;
    else {
        const std::string self = argv[0];
        const std::size_t slash = self.rfind('/');
        binary = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/vivozi-sensor-sim";
    }
    signal(SIGPIPE, SIG_IGN);
    bool ok = true;
    for (const int n : counts) {
        if (n < 1) continue;
        ok = Run(binary, n, seconds) && ok;
    }
    return ok ? 0 : 1;
}
