// Once the link check has found the sensor: its hardware description, its
// RAM parameter set and its firmware text, in this order, each step after a
// plain 0.2 s pause. No step is retried and none ends the sequence.
#include "link/connect_sequence.h"

#include "link/firmware_info.h"
#include "link/hardware_info.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "parameters/parameters.h"
#include "platform/utility.h"
#include "shell/RUZUROZezud20.h"

namespace ravor {

namespace {
constexpr double kStepPause = 0.2;
}  // namespace

void ConnectSequence() {
    // A port change inside one of the waits runs a sequence of its own on
    // the new port; this one then stops, leaving that outcome.
    const unsigned port = PortChanges();
    Delay(kStepPause);
    ret = GetHARDWAREInfo();
    if (PortChanges() != port) return;
    if (ret == 0) SetStatus("Error reading HARDWARE-info!");

    Delay(kStepPause);
    target = RAM;  // the radio buttons keep what they show
    PushGET(RAM);
    if (PortChanges() != port) return;

    Delay(kStepPause);
    ret = GetVERSIONInfo();
    if (ret < kFirmwareBytes) SetStatus("Error reading firmware-info!");
}

}  // namespace ravor
