#include "link/connect_sequence.h"

#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "platform/utility.h"

namespace ravor {

ConnectOutcome ConnectSequence(AfterHardware afterHardware, ShowText show) {
    // A port change inside one of the waits runs a sequence of its own on
    // the new port; this one then stops, leaving that outcome.
    ConnectOutcome connect;
    const unsigned port = PortChanges();
    Delay(kStepPause);
    HardwareOutcome hardware = GetHARDWAREInfo();
    ret = hardware.result;
    if (PortChanges() != port) {
        connect.superseded = true;
        return connect;
    }
    if (ret == 0) hardware.status = "Error reading HARDWARE-info!";

    Delay(kStepPause);
    afterHardware(hardware);
    if (PortChanges() != port) {
        connect.superseded = true;
        return connect;
    }

    Delay(kStepPause);
    connect.firmware = GetVERSIONInfo(show);
    ret = connect.firmware.waiting;
    if (ret < kFirmwareBytes) connect.firmwareError = "Error reading firmware-info!";
    return connect;
}

}  // namespace ravor
