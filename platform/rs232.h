// The serial port, under the names the program uses. Ports are numbered
// from 1 through the port table (port_table.h); a number may also name a
// port the program made itself, such as a test's fake port (fake_port.h),
// which these functions serve as they serve a device. Every function
// returns a negative code on failure, with the codes below.
#pragma once

// Port numbers run from 1 to this. A port's device may be a serial device or
// a port on a serial device server, named by URL (port_name.h).
constexpr int kComMaxPort = 1000;

enum {
    kComUnknownSystemError = -1,
    kComInvalidPortNumber = -2,
    kComPortNotOpen = -3,
    kComUnknownIOError = -4,
    kComNoSerialPortFound = -6,
    kComCannotOpenPort = -7,
    kComInvalidParameter = -13,
    kComTimeout = -99,
    // Opening a remote port (tcp_transport.h): codes of this program's own,
    // clear of the run-time's.
    kComRemoteAddressInvalid = -301,  // no socket://, tcp:// or rfc2217:// URL to a host and port
    kComRemoteHostNotFound = -302,
    kComRemoteRefused = -303,         // nothing listens at that port
    kComRemoteNoAnswer = -304,        // not connected within the limit
    kComRemoteUnreachable = -305,     // the network says so
    kComRemoteClosed = -306,          // the server hung up while the port opened
    kComRemoteSettingsRefused = -307, // RFC 2217: the line settings not taken
};

// Event bits of the receive notification. Only the count of waiting bytes is
// delivered; the other two may be named in a mask and are never raised.
enum { LWRS_RXCHAR_EVENT = 0x0002, LWRS_TXEMPTY = 0x0004, LWRS_RECEIVE = 0x8000 };

using ComCallbackPtr = void (*)(int portNumber, int eventMask, void *callbackData);

// deviceName "" takes the device from the port table.
int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
int SetComTime(int port, double timeoutSeconds);  // blocking reads and writes
int SetCTSMode(int port, int mode);               // 0 = no hardware handshake
int FlushInQ(int port);                           // also what the system holds
int FlushOutQ(int port);                          // also what the system holds
// Every block ComWrt sends and ComRd takes goes to the port trace
// (port_trace.h) when one runs.
// Puts the bytes on the wire before it returns: the number written.
int ComWrt(int port, const char *buffer, int count);
// Reads count bytes, waiting up to the time-out for them: the number read.
// A port on which nothing more can come (a fake port) ends the wait at once.
int ComRd(int port, char *buffer, int count);
// Bytes written but not yet sent, including those the system still holds.
int GetOutQLen(int port);
// Copies up to count of the bytes taken in so far (those the receive
// notification counts) into buffer without taking them from the input
// queue: the number copied. It does not ask the system for more, so it
// costs no system call.
int ComPeek(int port, char *buffer, int count);
// Bytes waiting, including those the system received while no events were
// processed. A caller that polls it in a loop is slowed to about one call a
// millisecond while nothing new arrives, so such a loop costs no CPU.
int GetInQLen(int port);
// The callback runs on the user-interface thread while events are processed,
// whenever at least notifyCount bytes wait; eventMask 0 removes it. The
// notify count also tells when the program is woken for arriving bytes, so
// a caller that removes the callback to poll for an answer of N bytes
// passes N to be woken once, not once per byte.
int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter,
                       ComCallbackPtr callback, void *callbackData);

// Delivers due receive notifications; the event loop calls it.
void ServiceComNotifications();
