// The monitor's command line:
//
//   vivozi-ravor monitor --port LIST [--names a,b,...] [--json] [--interval S] [--csv DIR]
//                        [--publish mqtt://HOST[:PORT]/PREFIX [--frames] [--mqtt-user USER]
//                         [--mqtt-password-file FILE] [--mqtt-cafile FILE]]
//
// It watches every port of LIST at once until Ctrl+C or SIGTERM.
#pragma once

#include "cli/publish_request.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ravor::cli {

struct MonitorRequest {
    QStringList ports;
    QStringList names;     // one a port, safe in a file name and a topic
    bool json = false;     // JSON lines even on a terminal
    double interval = 1.0; // seconds between two reports
    QString csvDir;        // empty: no files
    std::optional<PublishRequest> publish;
};

constexpr const char *kMonitorWord = "monitor";

// Reads argv (argv[1] is "monitor") into *request. Returns the exit code
// when the program ends here: 0 after --help, 2 after one line on stderr
// (a duplicate port or name, a bad interval, a folder that cannot be
// written, a malformed broker URL, a password on the command line); nothing
// when the monitor goes on.
std::optional<int> ReadMonitorRequest(int argc, const char *const *argv, MonitorRequest *request);

// A sensor's name from its port as the user named it: a device's base name
// (ttyUSB0), HOST-PORT for a remote port, or the number; made safe.
QString SensorNameForPort(const QString &port);

// Letters, digits, '.', '-' and '_' stay; every other character becomes '_',
// so that the name is one file name and one topic level.
QString SafeSensorName(const QString &name);

}  // namespace ravor::cli
