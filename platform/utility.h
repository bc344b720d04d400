// Clock, plain waits, the program's directory and the folders offered for
// files.
#pragma once

#include <cstddef>
#include <functional>

// Seconds as a double from a steady clock.
double Timer();

// Replaces the clock behind Timer (tests check time-out edges with it);
// an empty function restores the steady clock.
void SetTimerSource(std::function<double()> source);
// True while Timer() is the steady clock (no source set).
bool TimerIsSteady();

// Seconds from the steady clock, never replaced: for waits that follow the
// bytes on the line in real time, not the time-outs a test sets the clock for.
double SteadyTimer();

// Waits without processing events.
void Delay(double seconds);

// Writes the program's directory (zero-terminated, cut to size) into dir.
// Returns 0, or -1 when dir is null or size is 0.
int GetProjectDir(char *dir, std::size_t size);

// Writes the user's home directory (zero-terminated) into dir. Returns 0, or
// -1 when dir is null or the path does not fit (a cut path names another
// directory; dir is then left as it was).
int GetHomeDir(char *dir, std::size_t size);

// Writes the folder a file dialog proposes for the program's own files:
// programDir when a file can be created in it (tried for real, so that a
// read-only mount counts as well as missing rights), else the user's
// documents folder, or the home folder when the system names none. Returns
// 0, or -1 when dir is null or the path does not fit (dir is then left as
// it was).
int GetWritableFileDir(const char *programDir, char *dir, std::size_t size);
