// The program's command line: --port, --trace, --help and --version.
#pragma once

#include "cli/exit_codes.h"

#include <QString>

#include <optional>

namespace ravor {

struct CommandLine {
    int port = 0;       // --port: the port opened at start (a name given joins the port table); 0 keeps the default
    QString tracePath;  // --trace: the file every frame is written to; empty: no trace
};

// Reads argv into *options and starts the trace it asks for. Needs no
// application object, so it runs before there is a display. Returns the
// exit code when the program ends here: 0 after --help or --version (printed
// on stdout), kExitBadArguments after a one-line error on stderr; nothing
// when the program goes on.
std::optional<int> ReadCommandLine(int argc, const char *const *argv, CommandLine *options);

}  // namespace ravor
