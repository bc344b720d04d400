// The run loop at full speed: the real panels (offscreen), the real Run
// loop, the simulated sensor on its pseudo-terminal, paced at 19200 baud and
// unpaced. Prints frames per second against the line limit, CPU of this
// process while live, the turnaround from an answer to the next request,
// the cost of one bar-graph plus strip-chart redraw, and what recording
// every frame to a CSV file costs.
#include "bench/live/bench_support.h"
#include "link/com232.h"
#include "link/frame_codec.h"
#include "link/trace_names.h"
#include "live/gui.h"
#include "live/statistics_window.h"
#include "live/record.h"
#include "platform/file_select.h"
#include "platform/graph_view.h"
#include "platform/observe.h"
#include "platform/port_trace.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "shell/RUZUROZezud20.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace ravor;
using bench::CpuSeconds;
using bench::ThreadSwitches;
using bench::Now;
using bench::LoadProgramPanels;
using bench::OpenPortAt;
using bench::StartSim;
using bench::StopSim;

namespace {
using bench::kBytesPerSecond;
using bench::kExchangeBytes;
using bench::kLineLimit;

struct Stats {
    double median = 0, p99 = 0, max = 0;
    std::size_t n = 0;
};
Stats Summarise(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const auto at = [&v](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = v.back();
    s.n = v.size();
    return s;
}

// Turnaround seen from inside: the notification notes when it runs; the
// next notification finds in tstart when the loop then began its ComWrt.
std::vector<double> gTurnaround, gCycle;
double gFirstNotification = 0, gLastNotification = 0;
int gFrames = 0;

void TimedNotification(int port, int mask, void *data) {
    const double now = Timer();
    const int before = rx_flag;
    RX_Receive_Function(port, mask, data);
    if (before != 0 || rx_flag == 0) return;  // it only dropped leftovers: no frame taken
    if (gLastNotification > 0 && tstart >= gLastNotification) {
        gTurnaround.push_back((tstart - gLastNotification) * 1000.0);
        gCycle.push_back((now - gLastNotification) * 1000.0);
    }
    if (gFrames == 0) gFirstNotification = now;
    gLastNotification = now;
    ++gFrames;
}

struct LoopFigures {
    double seconds = 0, cpu = 0, cpuThread = 0;
    long wakeUps = 0;  // of the program's one thread
    int frames = 0;
    double steady = 0;  // frames per second between the first and the last answer
};

// Runs the real loop on the open port for `seconds`, stopped by the Stop
// button's callback.
LoopFigures RunLoopFor(double seconds) {
    gTurnaround.clear();
    gCycle.clear();
    gLastNotification = 0;
    gFrames = 0;
    InstallComCallback(com, eventMask, protocol::kFrameBytes, ravor::sync, TimedNotification, nullptr);
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, [] {
        CC_BTNStop(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK, nullptr, 0, 0);
    });
    LoopFigures f;
    const long switches0 = ThreadSwitches();
    const double cpu0 = CpuSeconds(), thread0 = CpuSeconds(RUSAGE_THREAD), t0 = Now();
    PushRUN();
    f.seconds = Now() - t0;
    f.wakeUps = ThreadSwitches() - switches0;
    f.cpu = CpuSeconds() - cpu0;
    f.cpuThread = CpuSeconds(RUSAGE_THREAD) - thread0;
    f.frames = gFrames;
    if (gFrames > 1) f.steady = (gFrames - 1) / (gLastNotification - gFirstNotification);
    return f;
}

void PrintLoop(const char *name, const LoopFigures &f) {
    const double fps = f.frames / f.seconds;
    const Stats t = Summarise(gTurnaround);
    std::printf("%s\n", name);
    std::printf("  %d frames in %.2f s = %.2f frames/s = %.1f %% of the line limit (%.2f frames/s)\n", f.frames,
                f.seconds, fps, 100.0 * fps / kLineLimit, kLineLimit);
    std::printf("  first to last answer: %.2f frames/s = %.1f %% of the line limit\n", f.steady,
                100.0 * f.steady / kLineLimit);
    std::printf("  CPU while live: process %.3f s in %.2f s = %.2f %% of one core; the program's one thread %.2f %%\n",
                f.cpu, f.seconds, 100.0 * f.cpu / f.seconds, 100.0 * f.cpuThread / f.seconds);
    if (f.frames > 0)
        std::printf("  per frame: %.1f wake-ups of the program's thread, %.3f ms CPU of the process\n",
                    double(f.wakeUps) / f.frames, 1e3 * f.cpu / f.frames);
    std::printf("  notification -> next request written, its ComWrt returned (inside the program): median %.3f ms, p99 %.3f ms, max "
                "%.3f ms (n=%zu)\n",
                t.median, t.p99, t.max, t.n);
    const Stats c = Summarise(gCycle);
    std::printf("  answer to answer: median %.3f ms, p99 %.3f ms (line time of request + answer: 37.500 ms)\n", c.median,
                c.p99);
    std::printf("  status after the loop: \"%s\"\n", [] {
        static char text[128];
        GetCtrlVal(pHandle, PANEL_STATUS, text, sizeof text);
        return text;
    }());
}

// The video loop on the open port for `seconds`: passes per second against
// the line limit of a pass (run frame and its answer, then the block
// requests and their answers), and the program's CPU.
void RunVideoFor(double seconds, unsigned short board) {
    pcbtype = board;
    const bool fourBlocks = protocol::VideoInBlocksOf64(board);
    const int blocks = protocol::kVideoSamples / protocol::VideoBlockSamples(board);
    const double passBytes =
        kExchangeBytes + blocks * (protocol::kFrameBytes + 2 * protocol::VideoBlockSamples(board));
    const double passLimit = kBytesPerSecond / passBytes;
    auto *graph = qobject_cast<PlotView *>(GetCtrlWidget(pHandle, PANEL_VIDEOGRAPH));
    int passes = 0;
    double first = 0, last = 0;
    const auto counting = QObject::connect(graph, &PlotView::redrawn, [&] {
        last = Now();
        if (passes++ == 0) first = last;
    });
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, [] {
        CC_BTNStop(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK, nullptr, 0, 0);
    });
    const long switches0 = ThreadSwitches();
    const double cpu0 = CpuSeconds(), t0 = Now();
    CC_BTNVideo(pHandle, PANEL_BTNVideo, EVENT_COMMIT, nullptr, 0, 0);
    const double wall = Now() - t0, cpu = CpuSeconds() - cpu0;
    const long wakeUps = ThreadSwitches() - switches0;
    QObject::disconnect(counting);
    const double steady = passes > 1 ? (passes - 1) / (last - first) : 0.0;
    std::printf("Video loop, board type %u (%s, %.0f bytes a pass = %.2f passes/s on the line):\n", board,
                fourBlocks ? "four 64-sample blocks" : "one 256-sample block", passBytes, passLimit);
    std::printf("  %d passes in %.2f s; first to last: %.2f passes/s = %.1f %% of the line limit\n", passes, wall,
                steady, 100.0 * steady / passLimit);
    std::printf("  CPU while live: %.3f s in %.2f s = %.2f %% of one core\n", cpu, wall, 100.0 * cpu / wall);
    if (passes > 0)
        std::printf("  per pass: %.1f wake-ups of the program's thread, %.3f ms CPU of the process\n",
                    double(wakeUps) / passes, 1e3 * cpu / passes);
    char text[128];
    GetCtrlVal(pHandle, PANEL_STATUS, text, sizeof text);
    std::printf("  status after the loop: \"%s\"\n\n", text);
}

// A sensor of the bench's own, on a thread: answers each request with a
// run frame after the line time of the request (18.75 ms), paced byte by
// byte at 19200 baud, and notes when it wrote an answer's last byte and
// when the next request's last byte came in. This sees the whole way from
// the wire to the wire, the receive notification and ComWrt included.
class WirePeer {
public:
    bool open() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
        path_ = ptsname(master_);
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return false;
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        return true;
    }
    ~WirePeer() {
        stop();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    const std::string &path() const { return path_; }
    void start() { thread_ = std::thread([this] { serve(); }); }
    void stop() {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<double> turnaroundMs;

private:
    void serve() {
        unsigned char frame[protocol::kFrameBytes];
        int got = 0;
        double lastByteOut = 0;
        unsigned short k = 0;
        while (!quit_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[64];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            got += static_cast<int>(n);
            if (got < protocol::kFrameBytes) continue;
            got = 0;
            const double requestIn = Now();
            if (lastByteOut > 0) turnaroundMs.push_back((requestIn - lastByteOut) * 1000.0);
            // The request on the line.
            std::this_thread::sleep_for(std::chrono::duration<double>(protocol::kFrameBytes / kBytesPerSecond));
            ++k;
            const std::uint16_t words[protocol::kDataWords] = {
                300, 700, static_cast<std::uint16_t>(400 + k % 200), 0, 0, 512, 100, 2, 10, 20, 0, 800, 200, 0};
            frame::Encode(frame, protocol::kAnswerSync, protocol::kRunFrame, words);
            const double begin = Now();
            for (int i = 0; i < protocol::kFrameBytes; ++i) {  // 520.8 us a byte
                const double due = begin + i / kBytesPerSecond;
                while (Now() < due) std::this_thread::sleep_for(std::chrono::microseconds(100));
                (void)!::write(master_, frame + i, 1);
            }
            lastByteOut = Now();
        }
    }

    int master_ = -1, slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
};

// Starts a recording into path through the Record toggle, the dialog
// answered by the bench.
void RecordInto(const std::string &path) {
    SetFileSelectHandler([path](const FileSelectRequest &, std::string *chosen) {
        *chosen = path;
        return int(VAL_NEW_FILE_SELECTED);
    });
    SetCtrlVal(pHandle, PANEL_TOGGBTN_Record, 1);
    CC_TOGGBTN_Record(pHandle, PANEL_TOGGBTN_Record, EVENT_COMMIT, nullptr, 0, 0);
}

long LinesIn(const std::string &path) {
    std::ifstream file(path);
    return std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n');
}

// A fresh temporary folder, and the paced simulated sensor on the open
// port. Empty (and said why) when either is not available.
std::string FolderAndPacedSim(QProcess &sim) {
    char folderTemplate[] = "/tmp/ravor-bench-XXXXXX";
    const char *folder = mkdtemp(folderTemplate);
    const QString device = folder ? StartSim(sim, {}) : QString();
    if (!folder || device.isEmpty() || !OpenPortAt(device)) {
        std::printf("simulated sensor or temporary folder not available\n\n");
        if (folder) rmdir(folder);
        return {};
    }
    return folder;
}

// The paced run loop recording every frame, then one line's cost alone.
void BenchRecord(double seconds) {
    QProcess sim;
    const std::string folder = FolderAndPacedSim(sim);
    if (folder.empty()) return;
    const std::string path = folder + "/run.csv";
    RecordInto(path);
    const LoopFigures f = RunLoopFor(seconds);
    EndRecording();
    CloseCom(com);
    StopSim(sim);
    PrintLoop("Simulated sensor, paced at 19200 baud, every frame recorded to a CSV file:", f);
    std::printf("  %ld lines under the header for %d frames taken\n", LinesIn(path) - 1, f.frames);

    const std::string alone = folder + "/alone.csv";
    RecordInto(alone);
    constexpr int kLines = 20000;
    rx_flag = 1;  // every copy is of a frame just taken
    const double cpu0 = CpuSeconds(), t0 = Now();
    for (int i = 0; i < kLines; ++i) {
        pp[2] = static_cast<unsigned short>(400 + i % 200);
        CopyRunFrame(kRunLoopWords);
        RecordRunFrame();
    }
    const double wall = Now() - t0, cpu = CpuSeconds() - cpu0;
    rx_flag = 0;
    EndRecording();
    const double perLine = wall / kLines;
    std::printf("  one line alone (frame copy, format, write): %.1f us wall, %.1f us CPU = %.3f %% of a frame's line "
                "time (37.5 ms); %ld lines\n\n",
                perLine * 1e6, cpu / kLines * 1e6, 100.0 * perLine / 0.0375, LinesIn(alone) - 1);
    std::remove(path.c_str());
    std::remove(alone.c_str());
    rmdir(folder.c_str());
}

// The paced run loop with the port trace on (the --trace option), then
// one traced frame's cost alone.
void BenchTrace(double seconds) {
    QProcess sim;
    const std::string folder = FolderAndPacedSim(sim);
    if (folder.empty()) return;
    const std::string path = folder + "/run.trace";
    QString error;
    if (!StartPortTrace(QString::fromStdString(path), &error, DescribeTracedBlock)) {
        std::printf("trace not started: %s\n\n", qPrintable(error));
        CloseCom(com);
        StopSim(sim);
        rmdir(folder.c_str());
        return;
    }
    const LoopFigures f = RunLoopFor(seconds);
    StopPortTrace();
    CloseCom(com);
    StopSim(sim);
    PrintLoop("Simulated sensor, paced at 19200 baud, every frame traced (--trace):", f);
    std::printf("  %ld trace lines for %d frames taken\n", LinesIn(path), f.frames);

    const std::string alone = folder + "/alone.trace";
    if (!StartPortTrace(QString::fromStdString(alone), &error, DescribeTracedBlock)) return;
    unsigned char frame[protocol::kFrameBytes] = {};
    frame::PutWord(frame, 0, protocol::kAnswerSync);
    constexpr int kLines = 20000;
    const double cpu0 = CpuSeconds(), t0 = Now();
    for (int i = 0; i < kLines; ++i) {
        frame[4] = static_cast<unsigned char>(i);
        TracePortBytes(i % 2 ? TraceDirection::kReceived : TraceDirection::kSent, reinterpret_cast<char *>(frame),
                       protocol::kFrameBytes);
    }
    const double wall = Now() - t0, cpu = CpuSeconds() - cpu0;
    StopPortTrace();
    const double perLine = wall / kLines;
    std::printf("  one 36-byte frame alone (format, write): %.1f us wall, %.1f us CPU; a frame's request and answer "
                "= %.3f %% of its line time (37.5 ms); %ld lines\n\n",
                perLine * 1e6, cpu / kLines * 1e6, 100.0 * 2 * perLine / 0.0375, LinesIn(alone));
    std::remove(path.c_str());
    std::remove(alone.c_str());
    rmdir(folder.c_str());
}

void BenchRedraw() {
    auto *bar = qobject_cast<PlotView *>(GetCtrlWidget(pHandle, PANEL_BARGRAPH));
    auto *strip = qobject_cast<PlotView *>(GetCtrlWidget(pHandle, PANEL_STRIPCHART));
    if (!bar || !strip) return;
    std::vector<double> barCalls, stripCalls, replots, full;
    Ledge = 300;
    Redge = 700;
    edcnt = 2;
    for (int i = 0; i < 300; ++i) {
        Mvalue = static_cast<unsigned short>(400 + i % 200);
        Ledge = static_cast<unsigned short>(300 + i % 7);
        umValue = 10000u + static_cast<unsigned>(i);
        const double t0 = Now();
        PlotVIDEOBarGraph();
        const double t1 = Now();
        PlotRAWGraph();
        const double t2 = Now();
        // What one frame costs: the data layers redrawn and painted.
        bar->redrawNow();
        strip->redrawNow();
        bar->repaint();
        strip->repaint();
        const double t3 = Now();
        // What a change of the axes costs: everything redrawn and painted.
        bar->replot(QCustomPlot::rpImmediateRefresh);
        strip->replot(QCustomPlot::rpImmediateRefresh);
        const double t4 = Now();
        barCalls.push_back((t1 - t0) * 1000.0);
        stripCalls.push_back((t2 - t1) * 1000.0);
        replots.push_back((t3 - t2) * 1000.0);
        full.push_back((t4 - t3) * 1000.0);
        QCoreApplication::processEvents();
    }
    std::printf("Redraw of one frame, %s (n=300), median / p99:\n", qPrintable(QGuiApplication::platformName()));
    const Stats a = Summarise(barCalls), b = Summarise(stripCalls), c = Summarise(replots), d = Summarise(full);
    std::printf("  PlotVIDEOBarGraph (readouts, cursors, bars; redraw queued)  %.3f / %.3f ms\n", a.median, a.p99);
    std::printf("  PlotRAWGraph (history, axis, traces; redraw queued)         %.3f / %.3f ms\n", b.median, b.p99);
    std::printf("  bar graph + strip chart, data layers redrawn and painted    %.3f / %.3f ms\n", c.median, c.p99);
    std::printf("  bar graph + strip chart, everything redrawn and painted     %.3f / %.3f ms\n", d.median, d.p99);
}
}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Arguments: seconds per run (default 10), then which parts to run:
    // paced, unpaced, stray, video100, video400, wire, stats, record, trace, redraw
    // (default all).
    double seconds = 10.0;
    if (argc > 1) seconds = std::max(1.0, std::atof(argv[1]));
    const auto wanted = [argc, argv](const char *part) {
        if (argc < 3) return true;
        for (int i = 2; i < argc; ++i)
            if (std::strcmp(argv[i], part) == 0) return true;
        return false;
    };
    if (InitCVIRTE(argc, argv) < 0) return 1;
    if (!LoadProgramPanels()) return 1;
    // RAVOR_BENCH_HIDDEN=1 keeps the panel hidden: the loop without painting.
    if (!qEnvironmentVariableIsSet("RAVOR_BENCH_HIDDEN")) DisplayPanel(pHandle);
    QCoreApplication::processEvents();

    std::printf("Run loop, %.0f s per run; line limit %ld baud / %d bits / %d bytes = %.2f frames/s\n\n", seconds,
                protocol::kBaudRate, protocol::kBitsPerByte, kExchangeBytes, kLineLimit);
    struct SimRun {
        const char *part, *title;
        QStringList args;
    };
    const SimRun simRuns[] = {
        {"paced", "Simulated sensor, paced at 19200 baud:", {}},
        {"unpaced", "Simulated sensor, unpaced:", {"--unpaced"}},
        {"stray", "Simulated sensor, paced, 5 stray bytes after every answer:", {"--extra-bytes", "5"}},
    };
    for (const SimRun &run : simRuns) {
        if (!wanted(run.part)) continue;
        QProcess sim;
        const QString device = StartSim(sim, run.args);
        if (device.isEmpty() || !OpenPortAt(device)) {
            std::printf("simulated sensor not available: %s\n\n", qPrintable(sim.errorString()));
            continue;
        }
        const LoopFigures f = RunLoopFor(seconds);
        PrintLoop(run.title, f);
        CloseCom(com);
        StopSim(sim);
        std::printf("\n");
    }

    for (const unsigned short board : {100, 400}) {
        const std::string part = "video" + std::to_string(board);
        if (!wanted(part.c_str())) continue;
        QProcess sim;
        const QString device = StartSim(sim, {"--board", QString::number(board)});
        if (device.isEmpty() || !OpenPortAt(device)) {
            std::printf("simulated sensor not available: %s\n\n", qPrintable(sim.errorString()));
            continue;
        }
        RunVideoFor(seconds, board);
        CloseCom(com);
        StopSim(sim);
    }

    WirePeer wire;
    if (wanted("wire") && wire.open() && OpenPortAt(QString::fromStdString(wire.path()))) {
        wire.start();
        const LoopFigures f = RunLoopFor(seconds);
        wire.stop();
        CloseCom(com);
        PrintLoop("Bench peer on a thread, paced at 19200 baud:", f);
        const Stats s = Summarise(wire.turnaroundMs);
        std::printf("  answer's last byte written -> next request's last byte read (wire to wire, seen by the peer):\n"
                    "  median %.3f ms, p99 %.3f ms, max %.3f ms (n=%zu); the process figure includes the peer thread\n\n",
                    s.median, s.p99, s.max, s.n);
    }

    if (wanted("stats")) {
        // The paced run loop with the Statistics window open beside it.
        QProcess sim;
        const QString device = StartSim(sim, {});
        if (!device.isEmpty() && OpenPortAt(device)) {
            ShowStatisticsWindow();
            QCoreApplication::processEvents();
            const LoopFigures f = RunLoopFor(seconds);
            PrintLoop("Simulated sensor, paced at 19200 baud, the Statistics window open:", f);
            CloseCom(com);
            std::printf("\n");
        }
        StopSim(sim);
    }
    if (wanted("record")) BenchRecord(seconds);
    if (wanted("trace")) BenchTrace(seconds);
    if (wanted("redraw")) BenchRedraw();
    return 0;
}
