// Opens a port as the program opens the sensor's (OpenSensorPort: line
// settings, queues, time-outs, flush, receive notification), without the
// link check. A test that watches the notifications passes its own
// callback, which then takes the place of the program's.
#pragma once

#include "link/protocol.h"
#include "link/serial_link.h"
#include "platform/rs232.h"

// The result of OpenSensorPort: negative when the port could not be opened.
inline int OpenPortAsProgram(int port = ravor::com, ComCallbackPtr notify = ravor::RX_Receive_Function) {
    const int opened = ravor::OpenSensorPort(port);
    if (opened >= 0 && notify != ravor::RX_Receive_Function)
        InstallComCallback(port, ravor::eventMask, protocol::kFrameBytes, ravor::sync, notify, nullptr);
    return opened;
}
