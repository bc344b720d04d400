// The status box: the program's one line for every outcome of a sensor
// exchange. A text is either copied into szStatus and shown, or shown
// directly (then szStatus keeps its older content).
#pragma once

namespace ravor {

inline char szStatus[72];

// Copies text into szStatus, cut to 71 characters.
void SetStatus(const char *text);
// The same for a step's outcome text; a null text leaves szStatus as it is.
void SetStatusIf(const char *textOrNull);
// Shows szStatus in the status box.
void ShowStatus();
// Shows a text directly, leaving szStatus as it is.
void ShowStatusText(const char *text);

}  // namespace ravor
