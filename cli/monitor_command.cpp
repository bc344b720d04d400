/*
 * Runs the monitor: it checks the request and the ports, builds one watch a port with an optional
 * recording and publisher, then hands control to the Qt event loop. Run frames reach the recording
 * and the publisher through one shared callback, while a timer drives the reports. An interrupt
 * stops the watches and lets the publishers say goodbye before the loop ends. The maps must be
 * filled before the watches start, since the callback looks its targets up there.
 */
#include "cli/monitor_command.h"

#include "cli/daily_recording.h"
#include "cli/exit_codes.h"
#include "cli/monitor_report.h"
#include "cli/monitor_request.h"
#include "cli/sensor_publisher.h"
#include "cli/sensor_watch.h"
#include "platform/console_runtime.h"
#include "platform/port_table.h"
#include "program_info.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace ravor::cli {

namespace {
constexpr int kLongestGoodbyeMs = 3000;
constexpr int kGoodbyeCheckMs = 10;
}  // namespace

int RunMonitor(int argc, char **argv) {
    MonitorRequest request;
    if (const std::optional<int> exitCode = ReadMonitorRequest(argc, argv, &request)) return *exitCode;

    // Every port is named rightly before any is opened.
    std::vector<int> numbers;
    for (const QString &port : request.ports) {
        QString why;
        const int number = PortNumberForName(port, &why);
        if (number == 0) {
            std::fprintf(stderr, "%s monitor: %s\n", program_info::kName, qPrintable(why));
            return kExitBadArguments;
        }
        // The request was checked for equal names; this compares port numbers, so two different
        // spellings of one port are caught too.
        for (std::size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] == number) {
                std::fprintf(stderr, "%s monitor: ports '%s' and '%s' are the same port\n", program_info::kName,
                             qPrintable(request.ports[int(i)]), qPrintable(port));
                return kExitBadArguments;
            }
        numbers.push_back(number);
    }
    // Qt is given the program's name alone, so it does not try to read the monitor's own options.
    if (InitConsoleRuntime(argc > 0 ? 1 : 0, argv) < 0) return kExitSensorFailed;
    // A file-size limit then fails the write (EFBIG) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    const auto start = std::chrono::steady_clock::now();
    // Keyed by the watch's address, which stays the same while the vector below grows, because the
    // vector holds pointers to the watches.
    std::map<const SensorWatch *, std::unique_ptr<DailyRecording>> recordings;
    std::map<const SensorWatch *, std::unique_ptr<SensorPublisher>> publishers;
    const auto say = [](const QString &line) {
        std::fprintf(stderr, "%s monitor: %s\n", program_info::kName, qPrintable(line));
    };
    const SensorWatch::FrameTaken frameTaken = [&](SensorWatch &watch, const SensorWatch::Words &words) {
        // A failed line is told on stderr and the watch goes on; the next frame tries the file
        // again.
        if (const auto recording = recordings.find(&watch); recording != recordings.end()) {
            const std::string why = recording->second->Append(words.data());
            if (!why.empty()) say(QString::fromStdString(why));
        }
        if (const auto publisher = publishers.find(&watch); publisher != publishers.end())
            publisher->second->FrameTaken(words);
    };
    const std::vector<QString> devices = PortDevices(numbers);
    std::vector<std::unique_ptr<SensorWatch>> watches;
    for (int i = 0; i < request.ports.size(); ++i) {
        const int number = numbers[std::size_t(i)];
        watches.push_back(std::make_unique<SensorWatch>(request.names[i], request.ports[i], number,
                                                        devices[std::size_t(i)], frameTaken));
        SensorWatch &watch = *watches.back();
        if (!request.csvDir.isEmpty())
            recordings[&watch] = std::make_unique<DailyRecording>(request.csvDir.toStdString(),
                                                                  request.names[i].toStdString(), start);
        if (request.publish) {
            SensorPublisher &publisher = *(publishers[&watch] =
                                               std::make_unique<SensorPublisher>(watch, *request.publish, say));
            watch.OnStateChanged([&publisher](SensorWatch &) { publisher.StateChanged(); });
        }
    }

    const bool table = !request.json && isatty(STDOUT_FILENO) == 1;
    MonitorReport report(stdout, table);
    QTimer reportTimer;
    QObject::connect(&reportTimer, &QTimer::timeout, [&] {
        report.Report(watches);
        for (auto &[watch, publisher] : publishers) publisher->PublishStats();
    });
    reportTimer.start(static_cast<int>(request.interval * 1000.0));

    // On Ctrl+C or SIGTERM the sensors stop, then each says "offline" to the
    // broker and disconnects; the program ends when all have, or after
    // kLongestGoodbyeMs whatever a broker does.
    QTimer goodbye;
    QElapsedTimer goodbyeTime;
    QObject::connect(&goodbye, &QTimer::timeout, [&] {
        // Without publishers this stays true, so the first check, about 10 ms after the interrupt,
        // ends the loop.
        bool all = true;
        for (auto &[watch, publisher] : publishers) all = all && publisher->Ended();
        if (all || goodbyeTime.elapsed() > kLongestGoodbyeMs) QCoreApplication::quit();
    });
    WatchInterrupts([&] {
        reportTimer.stop();
        for (auto &watch : watches) watch->Stop();
        for (auto &[watch, publisher] : publishers) publisher->End();
        goodbyeTime.start();
        goodbye.start(kGoodbyeCheckMs);
    });
    // Publishers start ahead of the watches, so a watch's first change of state finds its
    // publisher already started.
    for (auto &[watch, publisher] : publishers) publisher->Start();
    for (auto &watch : watches) watch->Start();
    // quit() has no effect on a loop that has not begun, so an interrupt that came earlier skips
    // the loop and goes straight to the closing steps.
    if (!InterruptCame()) QCoreApplication::exec();

    reportTimer.stop();
    // The watches stop before the recordings close: Append opens a closed file again, so a late
    // frame would undo the close.
    for (auto &watch : watches) watch->Stop();
    for (auto &[watch, recording] : recordings) recording->Close();
    return kExitDone;
}

}  // namespace ravor::cli
