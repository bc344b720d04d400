// What the program learns of a sensor once the link check has found it:
// its hardware description, its RAM parameter set and its firmware text, in
// this order, each step after a plain 0.2 s pause. No step is retried and
// none ends the sequence.
#pragma once

#include "link/firmware_info.h"
#include "link/hardware_info.h"

namespace ravor {

// The plain pause before each step, which gives the sensor time for the
// last one.
constexpr double kStepPause = 0.2;

struct ConnectOutcome {
    bool superseded = false;  // a port change inside a wait runs a sequence of its own
    FirmwareOutcome firmware;
    // After the firmware step's own text: "Error reading firmware-info!"
    // when the text did not arrive whole, else null.
    const char *firmwareError = nullptr;
};

// The caller's part between the hardware description and the firmware
// text: show the description (its status text: a time-out's, then "Error
// reading HARDWARE-info!" when there is no description) and read the RAM set.
using AfterHardware = void (*)(const HardwareOutcome &hardware);

ConnectOutcome ConnectSequence(AfterHardware afterHardware, ShowText show);

}  // namespace ravor
