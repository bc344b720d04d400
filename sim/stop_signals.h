// SIGINT and SIGTERM end the simulated sensor promptly. They stay blocked
// outside the wait for input, so that they never cut a system call short;
// every longer piece of work (an answer on its way, a pause, queued
// requests) asks StopRequested() often enough to end within 100 ms.
#pragma once

#include <signal.h>

namespace sim {

// Installs the handlers and blocks both signals; returns the signal mask to
// wait for input with, which lets them through.
sigset_t InstallStopSignals();

// A stop signal has come: handled during the wait, or pending since.
bool StopRequested();

}  // namespace sim
