// A port on a serial device server (ser2net, an RS-232-to-Ethernet
// converter) over QTcpSocket: raw TCP, where the server passes the bytes
// through, or Telnet with RFC 2217 COM-port control, where the server's
// line is set to the settings the port is opened with (telnet_codec.h).
// It serves the port functions of rs232.h as a serial device does:
// - Opening connects within kRemoteOpenMs; over RFC 2217 the server must
//   also have taken the line settings by then. Events are processed
//   meanwhile, user input held back until it is done: the window stays
//   drawn, and no port change starts inside an opening. A failure gives one
//   of rs232.h's remote codes.
// - A connection the server closes, or that the network drops, is reported
//   gone at once, as an unplugged adapter: the port closes. Keep-alive
//   probes and a limit for unacknowledged data find a peer that vanished
//   without a word.
// - Waits sleep on the socket until bytes come or their time is up.
// - A server that gathers an answer (ser2net's chardelay) sends it in one
//   segment, one wake-up. One that sends bytes as its line brings them
//   would wake the program once a segment: once an answer has begun, its
//   wake-ups are held back until the rest can have come at the line's
//   speed (wakeWhenWaiting), as on a serial device.
#pragma once

#include "platform/com_transport.h"
#include "platform/port_name.h"

#include <memory>

// How long opening a remote port may take in all.
constexpr int kRemoteOpenMs = 3000;

std::unique_ptr<ComTransport> MakeTcpTransport(const RemotePortAddress &address);
