#include "cli/command_request.h"
#include "cli/monitor_command.h"
#include "cli/monitor_request.h"
#include "cli/run_command.h"
#include "shell/RUZUROZezud20.h"

#include <cstring>

// A command word first runs that command without a window; otherwise the
// window opens.
int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], ravor::cli::kMonitorWord) == 0) return ravor::cli::RunMonitor(argc, argv);
    if (argc > 1 && ravor::cli::IsCommandWord(argv[1])) return ravor::cli::RunCommand(argc, argv);
    return ravor::WinMain(argc, argv);
}
