// The one serial port to the sensor: opening it, the receive notification,
// the echo link check and the change of port.
#pragma once

#include "link/frame.h"

namespace ravor {

inline int com = 1;           // port in use, 1 = first port
inline int ret = 0;           // result of the latest step of InitRS232
inline int rx_flag = 0;       // an answer frame has been read
inline int graphrefresh = 0;  // a run frame waits to be drawn
inline int nBytesW = 0;       // result of the latest ComWrt
inline int nBytesR = 0;       // result of the latest ComRd of a polled answer
inline double tstart = 0.0;   // start of the wait in progress (Timer)
inline double tdiff = 0.0;    // time elapsed in the wait in progress
constexpr double TIMEOUT = 1.5;
constexpr int eventMask = 0x8006;  // bytes waiting, event character, transmit empty

void InitRS232(int port);
void RX_Receive_Function(int portNumber, int eventMask, void *callbackData);
int CheckComLine(int port);
int CC_DropDCom(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Text for a negative open result.
const char *OpenErrorText(int code);

}  // namespace ravor
