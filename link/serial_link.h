// The one serial port to the sensor: opening it the way the sensor needs,
// the receive notification and the echo link check.
#pragma once

#include "link/frame.h"
#include "link/step_outcome.h"

namespace ravor {

inline int com = 1;           // port in use, 1 = first port
inline int ret = 0;           // result of the latest step of opening and learning a sensor
inline int rx_flag = 0;       // an answer frame has been read
inline int graphrefresh = 0;  // a run frame waits to be drawn
inline int nBytesW = 0;       // result of the latest ComWrt
inline int nBytesR = 0;       // result of the latest ComRd of a polled answer
inline double tstart = 0.0;   // start of the wait in progress (Timer)
inline double tdiff = 0.0;    // time elapsed in the wait in progress
constexpr double TIMEOUT = 1.5;
constexpr int eventMask = 0x8006;  // bytes waiting, event character, transmit empty

// Opens `port` (on `device`, or on the device the port table names for it
// when empty) with the sensor's line settings, time-outs and queues, and
// flushes it. Returns the open result, as OpenSensorPort.
int OpenSensorLine(int port, const char *device);

// Opens `port` as OpenSensorLine does and installs the receive notification. Returns the open
// result: negative (OpenErrorText) when the port could not be opened.
int OpenSensorPort(int port);

// Text for a negative open result.
const char *OpenErrorText(int code);

void RX_Receive_Function(int portNumber, int eventMask, void *callbackData);

// The echo request and its answer's sync word: result 1 when the sensor
// answered with its sync word, else 0. A wait superseded by a port change
// has no status text of its own.
StepOutcome CheckComLine(int port);

}  // namespace ravor
