// The sensor's firmware text.
#pragma once

#include "link/firmware_text.h"
#include "link/step_outcome.h"

namespace ravor {

constexpr double kFirmwareWait = 2.0;  // seconds the firmware text may take

inline char szVersion[kFirmwareBytes];  // the text of a board-type-0 sensor, after conversion

struct FirmwareOutcome {
    int waiting = 0;        // bytes waiting when the wait ended: below 72 the text did not arrive whole
    bool timedOut = false;  // the wait ran out
    bool whole = false;     // all 72 bytes came: text holds the firmware text
    char text[kFirmwareBytes] = {};
    // The status text it ends with: the firmware text, else the time-out's
    // text, else none.
    const char *Status() const { return whole ? text : timedOut ? "Timeout - reading firmware info!" : nullptr; }
};

// Asks for the firmware text, showing "Waiting for firmware info ..."
// while it waits (without processing events).
FirmwareOutcome GetVERSIONInfo(ShowText show);

}  // namespace ravor
