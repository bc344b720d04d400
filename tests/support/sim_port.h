// The simulated sensor as the program's port 1: started with its EEPROM in
// a file of the test's own, and opened as the program opens a port (without
// the link check), with the given receive notification.
#pragma once

#include "link/com232.h"
#include "platform/rs232.h"
#include "support/open_port.h"
#include "support/panel_fixture.h"
#include "support/sim_process.h"

// Opens device as port 1 as the program does, without the link check.
inline bool OpenSimPort(const QString &device, ComCallbackPtr notify = ravor::RX_Receive_Function) {
    UsePorts({device});
    return OpenPortAsProgram(ravor::com, notify) >= 0;
}

inline bool StartSimOnPort(SimProcess &sim, QStringList args, const QString &eepromFile,
                           ComCallbackPtr notify = ravor::RX_Receive_Function) {
    args << "--eeprom" << eepromFile;
    const QString device = sim.start(args);
    return !device.isEmpty() && OpenSimPort(device, notify);
}
