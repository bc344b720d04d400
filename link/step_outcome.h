// What a step of the sensor link hands back to its caller: its result and
// the status text it ends with. The link shows nothing itself; the caller
// decides where a text goes (the status box, a terminal).
#pragma once

namespace ravor {

// Puts up a text while a step waits ("Waiting for ..."); may be null.
using ShowText = void (*)(const char *text);

inline void Show(ShowText show, const char *text) {
    if (show) show(text);
}

struct StepOutcome {
    int result = 0;                // the step's own result: 1 done, 0 not, or a byte count
    const char *status = nullptr;  // its status text; null: it leaves the status as it was
};

}  // namespace ravor
