// Line timing of the paced simulated sensor: how long a request-answer
// exchange takes on its pseudo-terminal, against 19200-baud line time.
//
//   bench_sim_pacing [exchanges]      (default 50)
//
// A 36-byte request takes 18.75 ms on the line and so does a 36-byte
// answer, so one exchange should take 37.5 ms: 26.67 exchanges a second.
#include <QCoreApplication>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/frame_codec.h"
#include "support/sim_process.h"

namespace {

// Milliseconds from the monotonic clock, so that a change of the wall clock during a run can't
// distort the differences taken from it.
double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Timing {
    double firstByte = 0;  // request written -> first answer byte
    double lastByte = 0;   // request written -> last answer byte
};

// Writes one request and reads its answer of answerBytes; false on time-out.
bool Exchange(int fd, std::uint16_t command, int answerBytes, Timing &t) {
    std::uint16_t words[protocol::kDataWords] = {};
    unsigned char request[protocol::kFrameBytes];
    frame::Encode(request, protocol::kRequestSync, command, words);
    const double start = NowMs();
    if (::write(fd, request, sizeof request) != static_cast<ssize_t>(sizeof request)) return false;
    int got = 0;
    unsigned char buf[1024];
    // The 2 s limit applies to each wait for more bytes, not to the whole answer, so a long answer
    // may take longer in total as long as bytes keep coming.
    while (got < answerBytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return false;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) continue;
        const double now = NowMs();
        // Taken once, at the first read that brings bytes, while lastByte moves on with every
        // read. An answer that arrives in a single read gives equal times and a spread of 0.
        if (got == 0) t.firstByte = now - start;
        got += static_cast<int>(n);
        t.lastByte = now - start;
    }
    return true;
}

// Nearest rank on a sorted copy, so the caller's order stays as it was; v must not be empty. With
// 50 values q = 0.5 picks index 25 (24.5 + 0.5), and q = 0.99 picks index 49 (48.51 + 0.5, cut),
// which is the maximum.
double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5));
    return v[i];
}

void Report(const char *what, const std::vector<double> &v, double expected) {
    std::printf("%-34s median %7.3f ms  p99 %7.3f ms  min %7.3f  max %7.3f  (line time %7.3f)\n", what,
                Percentile(v, 0.5), Percentile(v, 0.99), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()), expected);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    // Must follow the construction of app, which applicationDirPath() needs; a value already set
    // in the environment wins.
    if (qEnvironmentVariableIsEmpty("RAVOR_BIN_DIR"))
        qputenv("RAVOR_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());

    SimProcess sim;
    const QString path = sim.start({"--eeprom", "/dev/null/none", "--noise", "0"});
    if (path.isEmpty()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(SimProcess::binary()));
        return 1;
    }
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 1;
    termios t{};
    tcgetattr(fd, &t);
    // Without raw mode the terminal layer could echo, translate or hold back bytes of the binary
    // frames.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);

    // 18.75 ms for 36 bytes makes about 0.521 ms a byte.
    const double byteMs = protocol::kBitsPerByte * 1000.0 / protocol::kBaudRate;
    constexpr int kFrame = protocol::kFrameBytes;
    std::vector<double> whole, first, spread;
    const double begin = NowMs();
    for (int i = 0; i < count; ++i) {
        Timing timing;
        if (!Exchange(fd, protocol::kRunFrame, kFrame, timing)) {
            std::fprintf(stderr, "run frame %d: no answer\n", i);
            return 1;
        }
        whole.push_back(timing.lastByte);
        first.push_back(timing.firstByte);
        spread.push_back(timing.lastByte - timing.firstByte);
    }
    // Includes the client's own time between exchanges, so the rate printed from it can fall below
    // what the exchange times alone suggest.
    const double elapsed = NowMs() - begin;

    std::printf("paced simulated sensor on %s, %d run-frame exchanges back to back\n", qPrintable(path), count);
    Report("exchange (request to last byte)", whole, 2 * kFrame * byteMs);
    // The first answer byte can be complete only after the whole request and its own byte time: 37
    // bytes, about 19.27 ms. The 35 bytes that remain take about 18.23 ms, which together gives
    // the 37.5 ms of the whole exchange.
    Report("request to first answer byte", first, (kFrame + 1) * byteMs);
    Report("first to last answer byte", spread, (kFrame - 1) * byteMs);
    std::printf("%-34s %7.2f per second (line rate %.2f)\n", "exchanges", count * 1000.0 / elapsed,
                1000.0 / (2 * kFrame * byteMs));

    constexpr int kVideoBytes = 2 * protocol::kVideoSamples;
    std::vector<double> video;
    for (int i = 0; i < 5; ++i) {
        Timing timing;
        if (!Exchange(fd, protocol::kVideo256OrReset, kVideoBytes, timing)) {
            std::fprintf(stderr, "video line %d: no answer\n", i);
            return 1;
        }
        video.push_back(timing.lastByte);
    }
    // 36 request bytes and 512 answer bytes come to about 285.4 ms. With five values the p99 is
    // simply the slowest one.
    Report("256-sample video line (512 bytes)", video, (kFrame + kVideoBytes) * byteMs);
    ::close(fd);
    return 0;
}
