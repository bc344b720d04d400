// The simulated sensor as the program's port 1: started with its EEPROM in
// a file of the test's own, and opened as InitRS232 opens a port (without
// the link check), with the given receive notification.
#pragma once

#include "link/com232.h"
#include "platform/rs232.h"
#include "support/panel_fixture.h"
#include "support/sim_process.h"

inline bool StartSimOnPort(SimProcess &sim, QStringList args, const QString &eepromFile,
                           ComCallbackPtr notify = ravor::RX_Receive_Function) {
    using namespace ravor;
    args << "--eeprom" << eepromFile;
    const QString device = sim.start(args);
    if (device.isEmpty()) return false;
    UsePorts({device});
    if (OpenComConfig(com, "", 19200, 0, 8, 1, 4096, 4096) < 0) return false;
    InstallComCallback(com, eventMask, protocol::kFrameBytes, ravor::sync, notify, nullptr);
    return true;
}
