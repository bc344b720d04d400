// record on a list of ports: every port recorded at once, each over a
// SensorWatch of its own (learned as the monitor learns a sensor, but
// tried only once), for the seconds asked from its first run frame on.
// Each port's outcome as RunOnPort gives one; Ctrl+C ends every recording
// with whole lines.
#pragma once

#include "cli/command_request.h"
#include "cli/port_job.h"

#include <QString>

#include <vector>

namespace ravor::cli {

struct RecordedPort {
    QString name;  // as the user gave it
    int number;
    QString device;
};

std::vector<PortOutcome> RecordAtOnce(const CommandRequest &request, const std::vector<RecordedPort> &ports);

}  // namespace ravor::cli
