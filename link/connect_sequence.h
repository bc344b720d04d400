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

// Learning a sensor, step by step, in this order: the link check (the
// echo), its hardware description, its RAM parameter set, its firmware
// text. Then it is known, and its run frames may be asked for. The window
// runs the steps after its link check as one sequence (ConnectSequence);
// a monitored port goes through the same steps without waiting.
enum class ConnectStep { kEcho, kHardware, kReadRam, kFirmware, kSensorKnown };

constexpr ConnectStep NextConnectStep(ConnectStep step) {
    return step == ConnectStep::kSensorKnown ? step : ConnectStep(static_cast<int>(step) + 1);
}

// The plain pause of kStepPause comes before every step but the first.
constexpr bool PauseBefore(ConnectStep step) {
    return step != ConnectStep::kEcho && step != ConnectStep::kSensorKnown;
}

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
