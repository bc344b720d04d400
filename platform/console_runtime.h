// The run-time for the program's commands, which work without a window: an
// event loop for the ports and timers but no display, and Ctrl+C (SIGINT,
// SIGTERM) turned into an event, so that a command can close its port and
// leave its files whole before it ends.
#pragma once

#include <functional>

// Creates the application object without a user interface (no display
// needed). Returns 0, or a negative value when the run-time cannot start.
int InitConsoleRuntime(int argc, char **argv);

// From now on the first SIGINT or SIGTERM calls `interrupted` from the event
// loop (inside whatever wait processes events); a second one ends the
// program at once, as if nothing were watching.
void WatchInterrupts(std::function<void()> interrupted);

// True once an interrupt has come.
bool InterruptCame();
