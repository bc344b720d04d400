// The stats command: the figures of a recording that Record or the record
// command wrote, as the Statistics window gives them for a run.
#pragma once

#include "cli/command_request.h"

namespace ravor::cli {

// Reads the recording whole and prints its figures (padded tables, or one
// JSON object). A file that cannot be read or is not a recording gets one
// line on stderr naming the line, and kExitNotARecording.
int RunStatsCommand(const CommandRequest &request);

}  // namespace ravor::cli
