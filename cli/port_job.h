// One command on one port: what it found, and where and why it failed.
#pragma once

#include "cli/command_request.h"

#include <QJsonObject>
#include <QString>

#include <string>

namespace ravor::cli {

struct PortOutcome {
    bool ok = false;
    QString step;         // where it failed: "port", "link check", "hardware", ...
    QString reason;       // why: the status text the window would show
    QString summary;      // what it did, one line (on success)
    QJsonObject details;  // the command's findings, for --json
    std::string figures;  // record: the statistics as padded tables, printed under the result line
    bool interrupted = false;
};

// Runs the request's command on port `number`, which the user named
// `portName`: opens it, checks the line, does the job and closes the port
// again. Status texts go to the trace. An interrupt ends a recording early
// and keeps a job from starting; a job under way ends as it would.
PortOutcome RunOnPort(const CommandRequest &request, const QString &portName, int number);

// A text of the sensor's (Windows-1252, possibly without its end) as one
// line: control characters become spaces, trailing spaces go.
QString SensorText(const char *text, std::size_t size);

}  // namespace ravor::cli
