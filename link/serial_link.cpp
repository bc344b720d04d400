#include "link/serial_link.h"

#include "link/frame.h"
#include "link/frame_codec.h"
#include "link/request_exchange.h"
#include "platform/rs232.h"
#include "platform/tcp_transport.h"

#include <string>

namespace ravor {

namespace {
constexpr int kQueueBytes = 4096;
constexpr double kBlockingTimeout = 2.0;  // seconds a ComRd or ComWrt may block
}  // namespace

const char *OpenErrorText(int code) {
    switch (code) {
        case kComUnknownSystemError: return "Unknown system error";
        case kComInvalidPortNumber: return "Invalid port number";
        case kComPortNotOpen: return "Port is not open";
        case kComUnknownIOError: return "Unknown I/0 error";
        case kComNoSerialPortFound: return "No serial port found";
        case kComCannotOpenPort: return "Cannot open port";
        case kComInvalidParameter: return "Invalid parameter";
        case kComTimeout: return "Timeout";
        case kComRemoteAddressInvalid: return "Invalid remote port address";
        case kComRemoteHostNotFound: return "Remote port: host not found";
        case kComRemoteRefused: return "Remote port refused the connection";
        case kComRemoteNoAnswer: {
            static const std::string text =
                "Remote port not reached within " + std::to_string(kRemoteOpenMs / 1000) + " s";
            return text.c_str();
        }
        case kComRemoteUnreachable: return "Remote port could not be reached";
        case kComRemoteClosed: return "Remote port closed the connection";
        case kComRemoteSettingsRefused: return "Remote port did not take the RFC 2217 line settings";
        default: return "RS-232 error!";
    }
}

int OpenSensorLine(int port, const char *device) {
    const int opened = OpenComConfig(port, device, protocol::kBaudRate, protocol::kParity, protocol::kDataBits,
                                     protocol::kStopBits, kQueueBytes, kQueueBytes);
    if (opened < 0) return opened;
    SetComTime(port, kBlockingTimeout);
    FlushInQ(port);
    FlushOutQ(port);
    SetCTSMode(port, 0);
    return opened;
}

int OpenSensorPort(int port) {
    const int opened = OpenSensorLine(port, "");
    if (opened < 0) return opened;
    InstallComCallback(port, eventMask, protocol::kFrameBytes, sync, RX_Receive_Function, nullptr);
    return opened;
}
void RX_Receive_Function(int /*portNumber*/, int mask, void * /*callbackData*/) {
    if (!(mask & LWRS_RECEIVE)) return;
    // Bytes before the sensor's sync word, and a stray answer, are dropped;
    // the frame is taken once all of it waits, so that every later answer
    // is read in step. Part of a frame stays queued until the rest is in.
    if (!TakeWaitingBytes()) return;
    GetRxBuf(PNUM);
    rx_flag = 1;
    graphrefresh = 1;
    FlushInQ(com);  // whatever came beyond the frame
}

StepOutcome CheckComLine(int /*port*/) {  // every caller passes com, which the exchange uses
    StepOutcome check;
    CopyVarsToPP();  // the echo request carries the current parameter set
    WriteRequest(protocol::kEcho);
    const ExchangeOutcome outcome = AwaitAnswerFrame({TIMEOUT, AnswerRule::kLastPassCounts});
    if (outcome == kAnswered) {
        // An answer that came in during the last pass is evaluated as well.
        pp[0] = frame::SyncOf(szReadBuf);
        if (pp[0] == protocol::kAnswerSync) {
            check = {1, "Echo Check - Line Ok!"};
        } else {
            check.status = "read error - not sync byte 0xAA!";
        }
    } else if (outcome == kTimedOut) {
        check.status = "Timeout-RS-232...";
    }  // superseded: the port change that took the line has its own outcome
    return check;
}

}  // namespace ravor
