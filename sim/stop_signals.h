// SIGINT and SIGTERM end the simulated sensors promptly. They stay blocked
// outside the wait for input and deadlines, so that they never cut a system
// call short; the wait lets them through and ends at once.
#pragma once

#include <signal.h>

namespace sim {

// Installs the handlers and blocks both signals; returns the signal mask to
// wait for input with, which lets them through.
sigset_t InstallStopSignals();

// A stop signal has come: handled during the wait, or pending since.
bool StopRequested();

}  // namespace sim
