// A command of the program from start to end (command_request.h): the
// command line read, the run-time without a window started, the command run
// on each port in turn with one result line (or JSON object) a port, and
// the exit status; stats reads its file instead of any port.
#pragma once

namespace ravor::cli {

int RunCommand(int argc, char **argv);

}  // namespace ravor::cli
