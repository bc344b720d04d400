// The run loop through a serial device server against the same loop
// written as plainly as it can be, on each path in one run: the simulated
// sensor (paced at 19200 baud) on its pseudo-terminal directly, behind
// Debian's ser2net with a raw TCP accepter, and behind ser2net with an
// RFC 2217 accepter (its line starting at 9600 baud, set to 19200 by the
// client), and raw again with ser2net's character delay off. The program runs its real run loop on its real panels
// (offscreen); the minimal loop writes the same run-frame request, reads
// the 36-byte answer and repeats, on a plain descriptor (termios or a
// socket, over RFC 2217 with the program's Telnet codec). Prints frames per
// second against the line limit, the program against the minimal loop
// (it must be within 3 %), and per frame the time between answers, the
// CPU of this process and of ser2net.
// The rate of each loop on a path is the median of its rounds, so that one
// round disturbed by the machine's other work does not decide.
//   bench_remote_ports [seconds per run, default 10] [rounds, default 3] [pty] [raw] [rfc2217] [nochardelay]
// (the paths to measure; default all)
#include "bench/live/bench_support.h"
#include "link/com232.h"
#include "link/frame_codec.h"
#include "live/gui.h"
#include "platform/rs232.h"
#include "platform/telnet_codec.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "shell/RUZUROZezud20.h"
#include "support/ser2net_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace ravor;
using bench::CpuSeconds;
using bench::kLineLimit;
using bench::Now;

namespace {

constexpr double kAllowedShortfall = 0.03;  // the program against the minimal loop

struct Figures {
    int frames = 0;
    double first = 0, last = 0;  // times of the first and last answer
    double cpu = 0;              // of this process
    double serverCpu = 0;        // of ser2net
    long wakeUps = 0;            // of this thread
    std::vector<double> periodsMs;  // answer to answer
    double rate() const { return frames > 1 ? (frames - 1) / (last - first) : 0.0; }
    void answered(double at) {
        if (frames++ == 0) first = at;
        else periodsMs.push_back(1e3 * (at - last));
        last = at;
    }
};

// CPU seconds of another process so far, from /proc.
double ProcessCpu(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');  // fields from the third on
    return f.size() > 12 ? (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK)) : 0;
}

// Where the loops run: the device, or ser2net in front of it.
struct Path {
    const char *part;  // its name on the command line
    const char *name;
    std::optional<Ser2netProcess::Accepter> accepter;
    bool charDelay = true;
};

// ---- the program

// Counts the frames the run loop takes, and how long after each one's
// notification the loop had written the next request (the next
// notification finds in tstart when that request's wait began).
Figures *counting = nullptr;
std::vector<double> turnaroundMs;
double lastNotification = 0;  // Timer()
void CountingNotification(int port, int mask, void *data) {
    const double now = Timer();
    const int before = rx_flag;
    RX_Receive_Function(port, mask, data);
    if (before != 0 || rx_flag == 0 || !counting) return;
    if (lastNotification > 0 && tstart >= lastNotification) turnaroundMs.push_back(1e3 * (tstart - lastNotification));
    lastNotification = now;
    counting->answered(Now());
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

std::optional<Figures> ProgramLoop(const QString &port, qint64 serverPid, double seconds) {
    qputenv("RAVOR_PORTS", port.toLocal8Bit());
    CloseCom(com);
    if (OpenSensorPort(com) < 0) return std::nullopt;
    InstallComCallback(com, eventMask, protocol::kFrameBytes, ravor::sync, CountingNotification, nullptr);
    Figures f;
    counting = &f;
    lastNotification = 0;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer,
                       [] { CC_BTNStop(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK, nullptr, 0, 0); });
    const long switches0 = bench::ThreadSwitches();
    const double cpu0 = CpuSeconds(), server0 = ProcessCpu(serverPid);
    PushRUN();
    f.cpu = CpuSeconds() - cpu0;
    f.serverCpu = ProcessCpu(serverPid) - server0;
    f.wakeUps = bench::ThreadSwitches() - switches0;
    counting = nullptr;
    char status[128] = {};
    GetCtrlVal(pHandle, PANEL_STATUS, status, sizeof status);
    if (std::string(status) != "Line Ok!") std::printf("  (program's status after its loop: \"%s\")\n", status);
    CloseCom(com);
    return f;
}

// ---- the minimal loop

int OpenDevice(const QString &device) {
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const std::string &bytes) {
    return bytes.empty() || ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

// Reads until `done` or 1.5 s without bytes; through the codec when there
// is one; acknowledging each read at once when asked to.
template <typename Done>
bool ReadUntil(int fd, telnet::ClientCodec *codec, bool quickAck, std::string &data, Done done) {
    char buffer[512];
    const int on = 1;
    while (!done()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1500) <= 0) return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        if (quickAck) setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        if (!codec) {
            data.append(buffer, size_t(n));
            continue;
        }
        std::string reply;
        codec->decode(buffer, size_t(n), data, reply);
        if (!WriteAll(fd, reply)) return false;
    }
    return true;
}

// On a socket it sets TCP_NODELAY and, with quickAck, acknowledges every
// read at once (TCP_QUICKACK), as the program does.
std::optional<Figures> MinimalLoop(const QString &device, const Ser2netProcess *server, qint64 serverPid,
                                   double seconds, bool quickAck = true) {
    const bool rfc2217 = server && server->url().startsWith("rfc2217");
    const int fd = server ? Connect(server->port()) : OpenDevice(device);
    if (fd < 0) return std::nullopt;
    telnet::ClientCodec codec;
    std::string data;
    if (rfc2217) {
        const telnet::LineRequest line{protocol::kBaudRate, protocol::kDataBits, protocol::kParity + 1,
                                       protocol::kStopBits};
        std::string opening = codec.opening();
        codec.requestLine(line, opening);
        if (!WriteAll(fd, opening) ||
            !ReadUntil(fd, &codec, quickAck, data, [&codec, &line] { return codec.lineReplies().match(line); })) {
            ::close(fd);
            return std::nullopt;
        }
    }
    // The request the program writes: its parameter set, run-frame command.
    CopyVarsToPP();
    unsigned char request[protocol::kFrameBytes];
    frame::Encode(request, protocol::kRequestSync, protocol::kRunFrame, pp);
    std::string wire;
    if (rfc2217) telnet::ClientCodec::appendData(reinterpret_cast<const char *>(request), sizeof request, wire);
    else wire.assign(reinterpret_cast<const char *>(request), sizeof request);

    Figures f;
    const long switches0 = bench::ThreadSwitches();
    const double cpu0 = CpuSeconds(), server0 = ProcessCpu(serverPid), t0 = Now();
    bool ok = true;
    while (ok && Now() - t0 < seconds) {
        data.clear();
        ok = WriteAll(fd, wire) &&
             ReadUntil(fd, rfc2217 ? &codec : nullptr, quickAck && server, data,
                       [&data] { return data.size() >= protocol::kFrameBytes; });
        if (ok) f.answered(Now());
    }
    f.cpu = CpuSeconds() - cpu0;
    f.serverCpu = ProcessCpu(serverPid) - server0;
    f.wakeUps = bench::ThreadSwitches() - switches0;
    ::close(fd);
    if (!ok) std::printf("  (minimal loop: no answer within 1.5 s after %d frames)\n", f.frames);
    return f;
}

void Add(Figures &sum, const Figures &f) {
    sum.frames += f.frames;
    sum.cpu += f.cpu;
    sum.serverCpu += f.serverCpu;
    sum.wakeUps += f.wakeUps;
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const double seconds = argc > 1 ? std::max(2.0, std::atof(argv[1])) : 10.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (InitCVIRTE(argc, argv) < 0 || !bench::LoadProgramPanels()) return 1;
    // RAVOR_BENCH_HIDDEN=1 keeps the panel hidden: the loop without painting.
    if (!qEnvironmentVariableIsSet("RAVOR_BENCH_HIDDEN")) DisplayPanel(pHandle);
    QCoreApplication::processEvents();
    if (Ser2netProcess::program().isEmpty()) {
        std::printf("%s\n", qPrintable(Ser2netProcess::missingText()));
        return 1;
    }

    QProcess sim;
    const QString device = bench::StartSim(sim, {});
    if (device.isEmpty()) {
        std::printf("simulated sensor not available\n");
        return 1;
    }
    std::printf("Run loop against a minimal request/answer loop, %.0f s a run, %d rounds of each (alternating), "
                "each loop's rate the median of its rounds;\nline limit %.2f frames/s\n\n",
                seconds, rounds, kLineLimit);

    const Path paths[] = {{"pty", "pseudo-terminal", std::nullopt},
                          {"raw", "ser2net raw TCP", Ser2netProcess::Accepter::kRaw},
                          {"rfc2217", "ser2net RFC 2217", Ser2netProcess::Accepter::kRfc2217},
                          {"nochardelay", "ser2net raw TCP, chardelay off", Ser2netProcess::Accepter::kRaw, false}};
    const auto wanted = [argc, argv](const char *part) {
        if (argc < 4) return true;
        for (int i = 3; i < argc; ++i)
            if (std::strcmp(argv[i], part) == 0) return true;
        return false;
    };
    struct Row {
        const char *path = nullptr;
        Figures program, minimal;
        std::vector<double> programRates, minimalRates;  // a round each
        double programRate = 0, minimalRate = 0;           // the median round
        double turnaroundMs = 0;                  // the program's, median
        double plainRate = 0;                     // a socket client that leaves acknowledgements to the system
    };
    std::vector<Row> rows;
    bool allWithin = true;
    for (const Path &path : paths) {
        if (!wanted(path.part)) continue;
        Ser2netProcess server;
        qint64 serverPid = 0;
        QString port = device;
        if (path.accepter) {
            const long startBaud = *path.accepter == Ser2netProcess::Accepter::kRfc2217 ? 9600 : protocol::kBaudRate;
            server.setCharDelay(path.charDelay);
            const QString error = server.start(device, *path.accepter, startBaud);
            if (!error.isEmpty()) {
                std::printf("%s\n", qPrintable(error));
                return 1;
            }
            serverPid = server.process().processId();
            port = server.url();
        }
        Row row;
        row.path = path.name;
        for (int round = 0; round < rounds; ++round) {
            // Alternating which goes first, so that a drift of the machine's load counts for both.
            for (int turn = 0; turn < 2; ++turn) {
                const bool programTurn = (turn == 0) == (round % 2 == 0);
                QThread::msleep(300);  // the server lets the device go between clients
                const std::optional<Figures> f = programTurn
                                                     ? ProgramLoop(port, serverPid, seconds)
                                                     : MinimalLoop(device, path.accepter ? &server : nullptr, serverPid,
                                                                   seconds);
                if (!f) {
                    std::printf("%s: the %s could not open %s\n", path.name, programTurn ? "program" : "minimal loop",
                                qPrintable(port));
                    return 1;
                }
                std::vector<double> p = f->periodsMs;
                std::sort(p.begin(), p.end());
                const auto q = [&p](double at) { return p.empty() ? 0.0 : p[std::size_t(at * (p.size() - 1))]; };
                std::printf("%-30s %-13s round %d: %5d frames, %.2f frames/s = %.1f %% of the line limit; answer to "
                            "answer p10 %.2f, median %.2f, p90 %.2f, max %.2f ms\n",
                            path.name, programTurn ? "program" : "minimal loop", round + 1, f->frames, f->rate(),
                            100.0 * f->rate() / kLineLimit, q(0.1), q(0.5), q(0.9), q(1.0));
                Add(programTurn ? row.program : row.minimal, *f);
                (programTurn ? row.programRates : row.minimalRates).push_back(f->rate());
            }
        }
        if (path.accepter) {
            QThread::msleep(300);
            const std::optional<Figures> plain = MinimalLoop(device, &server, serverPid, seconds, false);
            row.plainRate = plain ? plain->rate() : 0.0;
            std::printf("%-30s %-13s        : %.2f frames/s = %.1f %% of the line limit, without quick "
                        "acknowledgements\n",
                        path.name, "minimal loop", row.plainRate, 100.0 * row.plainRate / kLineLimit);
        }
        row.programRate = Median(row.programRates);
        row.minimalRate = Median(row.minimalRates);
        row.turnaroundMs = Median(turnaroundMs);
        turnaroundMs.clear();
        rows.push_back(row);
        server.stop();
    }
    bench::StopSim(sim);

    std::printf("\n| path | minimal loop | program | program against minimal | minimal loop without quick "
                "acknowledgements |\n|---|---|---|---|---|\n");
    for (const Row &r : rows) {
        const double shortfall = 1.0 - r.programRate / r.minimalRate;
        const bool within = shortfall <= kAllowedShortfall;
        allWithin = allWithin && within;
        const std::string plain =
            r.plainRate > 0 ? QString::asprintf("%.2f frames/s = %.1f %%", r.plainRate, 100.0 * r.plainRate / kLineLimit)
                                  .toStdString()
                            : std::string("-");
        std::printf("| %s | %.2f frames/s = %.1f %% | %.2f frames/s = %.1f %% | %+.1f %% (%s) | %s |\n", r.path,
                    r.minimalRate, 100.0 * r.minimalRate / kLineLimit, r.programRate,
                    100.0 * r.programRate / kLineLimit, -100.0 * shortfall, within ? "within 3 %" : "NOT within 3 %",
                    plain.c_str());
    }
    std::printf("\nPer frame (program; minimal loop in brackets); turnaround: the program's answer notification -> "
                "next request written, median:\n"
                "| path | answer to answer | turnaround | CPU of this process | wake-ups of its thread | CPU of ser2net |\n"
                "|---|---|---|---|---|---|\n");
    const double basePeriod = rows.empty() ? 0.0 : 1000.0 / rows.front().programRate;
    for (const Row &r : rows) {
        const double period = 1000.0 / r.programRate;
        const auto perFrame = [](double total, const Figures &f) { return f.frames > 0 ? 1e3 * total / f.frames : 0.0; };
        std::printf("| %s | %.2f ms (%+.2f ms) | %.3f ms | %.3f ms (%.3f ms) | %.1f (%.1f) | %.3f ms (%.3f ms) |\n",
                    r.path, period, period - basePeriod, r.turnaroundMs, perFrame(r.program.cpu, r.program),
                    perFrame(r.minimal.cpu, r.minimal),
                    r.program.frames ? double(r.program.wakeUps) / r.program.frames : 0.0,
                    r.minimal.frames ? double(r.minimal.wakeUps) / r.minimal.frames : 0.0,
                    perFrame(r.program.serverCpu, r.program), perFrame(r.minimal.serverCpu, r.minimal));
    }
    std::printf("\n%s\n", allWithin ? "The program is within 3 % of the minimal loop on every path."
                                     : "The program falls more than 3 % behind the minimal loop on some path.");
    return allWithin ? 0 : 2;
}
