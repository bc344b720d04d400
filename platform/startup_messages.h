// Qt messages while the application object is made.
#pragma once

// Qt reports a display it cannot use (no X server at DISPLAY, an unknown
// platform plugin) with several warnings and then aborts. While a guard
// lives, Qt's messages are held: a fatal one ends the program with -1 and a
// single line giving the first reason; when the guard ends, the held
// messages go out as usual.
class StartupMessageGuard {
public:
    StartupMessageGuard();
    ~StartupMessageGuard();
    StartupMessageGuard(const StartupMessageGuard &) = delete;
    StartupMessageGuard &operator=(const StartupMessageGuard &) = delete;
};
