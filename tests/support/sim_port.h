// The simulated sensor as the program's port 1: started with its EEPROM in
// a file of the test's own, and opened as InitRS232 opens a port (without
// the link check), with the given receive notification.
#pragma once

#include "link/com232.h"
#include "platform/rs232.h"
#include "support/panel_fixture.h"
#include "support/sim_process.h"

// Opens device as port 1 as InitRS232 does, without the link check.
inline bool OpenSimPort(const QString &device, ComCallbackPtr notify = ravor::RX_Receive_Function) {
    using namespace ravor;
    UsePorts({device});
    if (OpenComConfig(com, "", 19200, 0, 8, 1, 4096, 4096) < 0) return false;
    InstallComCallback(com, eventMask, protocol::kFrameBytes, ravor::sync, notify, nullptr);
    return true;
}

inline bool StartSimOnPort(SimProcess &sim, QStringList args, const QString &eepromFile,
                           ComCallbackPtr notify = ravor::RX_Receive_Function) {
    args << "--eeprom" << eepromFile;
    const QString device = sim.start(args);
    return !device.isEmpty() && OpenSimPort(device, notify);
}
