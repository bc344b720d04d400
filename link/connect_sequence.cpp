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
    HardwareOutcome hardware;
    for (ConnectStep step = NextConnectStep(ConnectStep::kEcho); step != ConnectStep::kSensorKnown;
         step = NextConnectStep(step)) {
        if (PauseBefore(step)) Delay(kStepPause);
        switch (step) {
            case ConnectStep::kHardware:
                hardware = GetHARDWAREInfo();
                ret = hardware.result;
                if (PortChanges() != port) break;
                if (ret == 0) hardware.status = "Error reading HARDWARE-info!";
                continue;
            case ConnectStep::kReadRam:
                afterHardware(hardware);
                if (PortChanges() != port) break;
                continue;
            case ConnectStep::kFirmware:
                connect.firmware = GetVERSIONInfo(show);
                ret = connect.firmware.waiting;
                if (ret < kFirmwareBytes) connect.firmwareError = "Error reading firmware-info!";
                continue;
            case ConnectStep::kEcho:  // the caller's link check, before the sequence
            case ConnectStep::kSensorKnown: continue;
        }
        connect.superseded = true;
        return connect;
    }
    return connect;
}

}  // namespace ravor
