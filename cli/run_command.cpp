/*
 * Carries a command from its arguments to the exit status. All port names are checked and the
 * trace is opened before the run-time is set up and any port is used. A record request hands all
 * its ports to RecordAtOnce together, while the others go through RunOnPort one after another;
 * both give a PortOutcome, which Report prints in the same way. The outcomes are counted as done
 * or failed, and an interrupt outranks both in the exit status.
 */
#include "cli/run_command.h"

#include "cli/command_request.h"
#include "cli/exit_codes.h"
#include "cli/port_job.h"
#include "cli/record_at_once.h"
#include "cli/stats_command.h"
#include "link/com232.h"
#include "link/trace_names.h"
#include "live/gui.h"
#include "platform/console_runtime.h"
#include "platform/port_table.h"
#include "platform/port_trace.h"
#include "program_info.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <vector>

namespace ravor::cli {

namespace {
const char *CommandName(Command command) {
    switch (command) {
        case Command::kInfo: return "info";
        case Command::kGet: return "get";
        case Command::kSend: return "send";
        case Command::kRecord: return "record";
        case Command::kStats: return "stats";
    }
    return "";
}

struct NamedPort {
    QString name;  // as the user gave it
    int number;
};

// The set and the words a request starts from, as the window starts.
void StartLinkState() {
    for (int word = 0; word < PNUM; ++word) ParameterVariable(word) = protocol::kFactoryParameters[word];
    sync = protocol::kRequestSync;
    order = protocol::kWriteRam;
    rx_flag = 0;
    stop_flag = 1;
}

// With --json, each port gives one compact object on its own line of stdout and lines is not used.
// It is flushed after each port, so a reader on a pipe gets a result as soon as it is reported.
void Report(const CommandRequest &request, const NamedPort &port, const PortOutcome &outcome, std::FILE *lines) {
    if (request.json) {
        QJsonObject object{{QStringLiteral("port"), port.name},
                           {QStringLiteral("device"), PortDevice(port.number)},
                           {QStringLiteral("command"), QString::fromLatin1(CommandName(request.command))},
                           {QStringLiteral("ok"), outcome.ok}};
        // An interrupted outcome has ok false as well, so its object carries a step and reason
        // like a failure.
        if (!outcome.ok) {
            object.insert(QStringLiteral("step"), outcome.step);
            object.insert(QStringLiteral("reason"), outcome.reason);
        }
        // Added last: a finding whose key equals one of those above would replace it.
        for (auto it = outcome.details.begin(); it != outcome.details.end(); ++it) object.insert(it.key(), it.value());
        std::fprintf(stdout, "%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        return;
    }
    if (outcome.interrupted)
        std::fprintf(lines, "port %s: interrupted%s%s\n", qPrintable(port.name), outcome.summary.isEmpty() ? "" : ": ",
                     qPrintable(outcome.summary));
    else if (outcome.ok)
        std::fprintf(lines, "port %s: ok: %s\n", qPrintable(port.name), qPrintable(outcome.summary));
    else
        std::fprintf(lines, "port %s: failed at %s: %s\n", qPrintable(port.name), qPrintable(outcome.step),
                     qPrintable(outcome.reason));
    if (!outcome.figures.empty()) std::fprintf(lines, "\n%s\n", outcome.figures.c_str());
    std::fflush(lines);
}
}  // namespace

int RunCommand(int argc, char **argv) {
    CommandRequest request;
    // A value here means there is nothing left to run, and it becomes the exit status as it is.
    if (const std::optional<int> exitCode = ReadCommandRequest(argc, argv, &request)) return *exitCode;
    // Leaves before the trace, the run-time and the link state, none of which it gets from here.
    if (request.command == Command::kStats) return RunStatsCommand(request);

    // Every name is checked before anything is sent to any port.
    std::vector<NamedPort> ports;
    for (const QString &name : request.ports) {
        QString why;
        const int number = PortNumberForName(name, &why);
        // 0 stands for a name that gives no port; one such name ends the command, even if the
        // others are good.
        if (number == 0) {
            std::fprintf(stderr, "%s: %s\n", program_info::kName, qPrintable(why));
            return kExitBadArguments;
        }
        // Recorded at once, a port given twice would be two readers of one line.
        for (const NamedPort &earlier : ports)
            if (request.command == Command::kRecord && earlier.number == number) {
                // Numbers are compared, not names, so two spellings of one port are caught. The
                // other commands may name a port twice, since they run in turn.
                std::fprintf(stderr, "%s: port '%s' is given twice\n", program_info::kName, qPrintable(name));
                return kExitBadArguments;
            }
        ports.push_back({name, number});
    }
    if (!request.tracePath.isEmpty()) {
        QString error;
        if (!StartPortTrace(request.tracePath, &error, DescribeTracedBlock)) {
            std::fprintf(stderr, "%s: cannot create trace file '%s': %s\n", program_info::kName,
                         qPrintable(request.tracePath), qPrintable(error));
            return kExitBadArguments;
        }
    }
    // Stops the trace on every return from here on, including a failed run-time start, so no later
    // return needs its own call.
    const struct TraceEnd {
        ~TraceEnd() { StopPortTrace(); }
    } traceEnd;
    // The arguments are all read: Qt sees none of them.
    if (InitConsoleRuntime(argc > 0 ? 1 : 0, argv) < 0) return kExitSensorFailed;
    WatchInterrupts([] { stop_flag = 1; });  // ends a recording; the other jobs end between steps
    // Done once for the whole command, not before each port.
    StartLinkState();

    // The set itself goes to standard output when get has no file.
    std::FILE *lines = request.command == Command::kGet && request.output.isEmpty() ? stderr : stdout;
    int done = 0, failed = 0;
    bool interrupted = false;
    if (request.command == Command::kRecord) {
        // Recorded all at once; each port's result as it would be alone.
        std::vector<int> numbers;
        // The numbers, devices, recorded ports and outcomes all keep the order of ports, and the
        // loops below rely on that by using one index for them.
        for (const NamedPort &port : ports) numbers.push_back(port.number);
        const std::vector<QString> devices = PortDevices(numbers);
        std::vector<RecordedPort> recorded;
        for (std::size_t i = 0; i < ports.size(); ++i) recorded.push_back({ports[i].name, ports[i].number, devices[i]});
        const std::vector<PortOutcome> outcomes = RecordAtOnce(request, recorded);
        for (std::size_t i = 0; i < ports.size(); ++i) {
            Report(request, ports[i], outcomes[i], lines);
            // An interrupted port counts as neither done nor failed, so the two numbers may add up
            // to less than the ports.
            if (outcomes[i].interrupted) interrupted = true;
            else ++(outcomes[i].ok ? done : failed);
        }
    } else {
        for (const NamedPort &port : ports) {
            const PortOutcome outcome = RunOnPort(request, port.name, port.number);
            Report(request, port, outcome, lines);
            // The remaining ports are not tried. With three ports, the first done and the second
            // interrupted, the summary reads "3 ports: 1 done, 0 failed, interrupted".
            if (outcome.interrupted) {
                interrupted = true;
                break;
            }
            ++(outcome.ok ? done : failed);
            // Catches an interrupt that came while the job ran on to its own end. That job keeps
            // its result and is counted, but no further port is started.
            if (InterruptCame()) {
                interrupted = true;
                break;
            }
        }
    }
    // A single port that was not interrupted has said everything in its result line.
    if (ports.size() > 1 || interrupted) {
        // Keeps stdout to JSON objects alone, one a line, for a script that parses it.
        std::FILE *summary = request.json ? stderr : lines;
        std::fprintf(summary, "%zu port%s: %d done, %d failed%s\n", ports.size(), ports.size() == 1 ? "" : "s", done,
                     failed, interrupted ? ", interrupted" : "");
    }
    // Tested first, so an interrupted command gives this status even if some ports failed or all
    // were done.
    if (interrupted) return kExitInterrupted;
    return failed > 0 ? kExitSensorFailed : kExitDone;
}

}  // namespace ravor::cli
