// What the sensor told of itself, on the panels.
#pragma once

#include "link/firmware_info.h"
#include "link/hardware_info.h"

namespace ravor {

// After a hardware answer that repeated its command: the video graph's axis
// to the pixel count as reported, the video positions, the popup's
// hardware text, and the controls the CCD and the board have or lack
// enabled, dimmed or hidden.
void ShowSensorDescription(const HardwareOutcome &hardware);

// The hardware step as the program takes it: its status text into szStatus
// (none: szStatus stays) and the description on the panels when there is
// one. Returns the step's result.
int TakeHardwareOutcome(const HardwareOutcome &hardware);

// The firmware step in the status box: the firmware text, the time-out's
// text, or szStatus as it was. Returns the bytes that were waiting.
int ShowFirmwareOutcome(const FirmwareOutcome &firmware);

}  // namespace ravor
