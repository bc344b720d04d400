// What the program's exit status tells a script.
#pragma once

namespace ravor {

constexpr int kExitDone = 0;          // done (on every port, for a command)
constexpr int kExitSensorFailed = 1;  // a command failed on at least one port
constexpr int kExitNotARecording = 1; // stats: the file cannot be read or is not a recording
constexpr int kExitBadArguments = 2;  // the command line is wrong: nothing was done
constexpr int kExitInterrupted = 130; // Ctrl+C (128 + SIGINT): ports closed, files whole

}  // namespace ravor
