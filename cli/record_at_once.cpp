/*
 * Records several ports side by side in one thread, driven by a local event loop. Each port has a
 * SensorWatch that delivers frames, a file that takes them as lines and a timer that starts with
 * the first frame. Whatever ends a started recording, be it the timer, a failed write, a failed
 * connection or an interrupt, goes through the one finish lambda, which counts the running ports
 * down and quits the loop at zero. Files are opened before any watch starts, and the outcomes come
 * back in the order of the ports.
 */
#include "cli/record_at_once.h"

#include "cli/sensor_watch.h"
#include "cli/statistics_json.h"
#include "live/line_file.h"
#include "live/record_line.h"
#include "live/statistics_figures.h"
#include "platform/console_runtime.h"
#include "platform/figure_table.h"
#include "platform/port_trace.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace ravor::cli {

namespace {
using Clock = std::chrono::steady_clock;

// One port's recording.
struct PortRecording {
    QString file;
    LineFile lines;
    std::unique_ptr<SensorWatch> watch;
    QTimer end;
    Clock::time_point start{};
    bool started = false;  // its first run frame came
    bool finished = false;
    unsigned frames = 0;
    RunStatistics statistics;  // of the frames written
    PortOutcome outcome;
};

// All ports' frames on one line on a terminal, rewritten in place.
class Progress {
public:
    // When stderr goes to a file or pipe, no progress is written at all.
    Progress() : shown_(isatty(STDERR_FILENO) == 1) {}
    ~Progress() {
        // Overwrites the line with 60 spaces and returns the cursor, so that the results start on
        // a clean line.
        if (shown_ && drawn_) std::fprintf(stderr, "\r%-60s\r", "");
    }
    void show(const std::vector<std::unique_ptr<PortRecording>> &ports, double total) {
        // Called for each frame written on any port, so drawing is held to four times a second.
        if (!shown_ || Clock::now() - last_ < std::chrono::milliseconds(250)) return;
        last_ = Clock::now();
        drawn_ = true;
        unsigned frames = 0;
        double seconds = 0;
        for (const auto &p : ports) {
            frames += p->frames;
            // Ports start at different moments; the time shown is that of the one recording
            // longest.
            if (p->started) seconds = std::max(seconds, std::chrono::duration<double>(Clock::now() - p->start).count());
        }
        std::fprintf(stderr, "\r%zu port%s: %u frames, %.0f s of %.0f s ", ports.size(), ports.size() == 1 ? "" : "s",
                     frames, seconds, total);
        std::fflush(stderr);
    }

private:
    bool shown_;
    bool drawn_ = false;
    Clock::time_point last_{};
};

PortOutcome Failure(const QString &step, const QString &reason) {
    PortOutcome outcome;
    outcome.step = step;
    outcome.reason = reason;
    return outcome;
}

// Measured up to the moment of the call, so it must be read as the recording ends. A port whose
// first frame never came gives 0.
double SecondsOf(const PortRecording &p) {
    return p.started ? std::chrono::duration<double>(Clock::now() - p.start).count() : 0.0;
}

// The outcome of a recording that ran to its end, or was interrupted.
PortOutcome Recorded(const PortRecording &p, bool interrupted) {
    PortOutcome outcome;
    outcome.ok = !interrupted;
    outcome.interrupted = interrupted;
    if (interrupted) {
        outcome.step = QStringLiteral("interrupt");
        outcome.reason = QStringLiteral("interrupted");
    }
    const double seconds = SecondsOf(p);
    outcome.summary = QStringLiteral("%1 frames in %2 s into %3").arg(p.frames).arg(seconds, 0, 'f', 1).arg(p.file);
    outcome.figures = FigureTablesText(StatisticsTables(p.statistics), FigureTextForm::kPadded);
    return outcome;
}
}  // namespace

std::vector<PortOutcome> RecordAtOnce(const CommandRequest &request, const std::vector<RecordedPort> &ports) {
    // A file-size limit then fails the write (EFBIG) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The callbacks below keep references to these objects. Holding them by pointer lets the
    // vector grow without moving them.
    std::vector<std::unique_ptr<PortRecording>> recordings;
    QEventLoop loop;
    Progress progress;
    int running = 0;

    // Safe to call again: only the first call for a port counts, so its first outcome stands. It
    // may run inside a callback of the same watch, which is why it stops the watch but leaves it
    // in place until the function returns.
    auto finish = [&](PortRecording &p, PortOutcome outcome) {
        if (p.finished) return;
        p.finished = true;
        p.end.stop();
        p.watch->Stop();
        p.lines.close();
        const double seconds = SecondsOf(p);
        // Set for failed and interrupted recordings too, so the frames written up to then are
        // still reported.
        outcome.details = {{QStringLiteral("file"), p.file},
                           {QStringLiteral("frames"), static_cast<qint64>(p.frames)},
                           {QStringLiteral("seconds"), std::round(seconds * 1000.0) / 1000.0},
                           {QStringLiteral("statistics"), StatisticsJson(p.statistics)}};
        p.outcome = std::move(outcome);
        // quit() has no effect on a loop that is not yet running; the test of running before
        // exec() covers ports that end earlier.
        if (--running == 0) loop.quit();
    };

    for (const RecordedPort &port : ports) {
        auto p = std::make_unique<PortRecording>();
        PortRecording &rec = *p;
        rec.file = OutputFileFor(request.output, port.name);
        recordings.push_back(std::move(p));
        rec.watch = std::make_unique<SensorWatch>(port.name, port.name, port.number, port.device,
                                                  [&rec, &request, &progress, &recordings, &finish](SensorWatch &,
                                                                                              const SensorWatch::Words &words) {
            // The time asked for runs from the first frame, so connecting does not use it up: 2.5
            // seconds gives a timer of 2500 ms from here.
            if (!rec.started) {
                rec.started = true;
                rec.start = Clock::now();
                rec.end.start(static_cast<int>(request.seconds * 1000.0));
            }
            char line[kRecordLineMax];
            const int size = FormatRecordLine(line, sizeof line, rec.start, words.data());
            if (size <= 0 || static_cast<std::size_t>(size) >= sizeof line) return;  // never: kRecordLineMax
            // A failed write ends this port alone. The frame is neither counted nor added to the
            // statistics, as both follow a successful append.
            if (const int error = rec.lines.append(line, static_cast<std::size_t>(size)); error != 0) {
                finish(rec, Failure(QStringLiteral("file"), rec.file + QStringLiteral(": ") + QString::fromLatin1(ErrorText(error))));
                return;
            }
            ++rec.frames;
            rec.statistics.Add(rec.watch->Last());
            progress.show(recordings, request.seconds);
        });
        rec.watch->OnStatus([](const QString &text) { TraceNote("status", text); });
        rec.watch->TryOnlyOnce([&rec, &finish](SensorWatch &watch) {
            finish(rec, Failure(watch.StepName(), watch.Status()));
        });
        rec.end.setSingleShot(true);
        rec.end.setTimerType(Qt::PreciseTimer);  // a coarse timer may end 5 % early
        QObject::connect(&rec.end, &QTimer::timeout, [&rec, &finish] { finish(rec, Recorded(rec, false)); });
        if (const std::string why = rec.lines.open(rec.file.toLocal8Bit().constData(), RecordHeader()); !why.empty()) {
            // Marked finished without having been counted in running: the port is never started,
            // and finish leaves it alone, so an interrupt does not replace the file error.
            rec.finished = true;
            rec.outcome = Failure(QStringLiteral("file"), rec.file + QStringLiteral(": ") + QString::fromStdString(why));
            continue;
        }
        ++running;
    }

    // Ports that have already ended keep their outcome; finish skips them.
    WatchInterrupts([&] {
        for (auto &p : recordings) finish(*p, Recorded(*p, true));
    });
    // Starts only once every port is set up, so that running holds the full count before any
    // recording can end.
    for (auto &p : recordings)
        if (!p->finished) p->watch->Start();
    if (running > 0 && !InterruptCame()) loop.exec();
    // An interrupt during a port's opening (a remote port connecting) came
    // before the loop could see it.
    if (InterruptCame())
        for (auto &p : recordings) finish(*p, Recorded(*p, true));

    // One outcome for each port, failed ones included; RunCommand matches them to its ports by
    // index.
    std::vector<PortOutcome> outcomes;
    for (auto &p : recordings) outcomes.push_back(p->outcome);
    return outcomes;
}

}  // namespace ravor::cli
