#include "link/serial_link.h"

#include "link/connect_sequence.h"
#include "link/frame.h"
#include "link/frame_codec.h"
#include "link/request_exchange.h"
#include "link/stray_bytes.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"


namespace ravor {

const char *OpenErrorText(int code) {
    switch (code) {
        case -1: return "Unknown system error";
        case -2: return "Invalid port number";
        case -3: return "Port is not open";
        case -4: return "Unknown I/0 error";
        case -6: return "No serial port found";
        case -7: return "Cannot open port";
        case -13: return "Invalid parameter";
        case -99: return "Timeout";
        default: return "RS-232 error!";
    }
}

void InitRS232(int port) {
    ret = OpenComConfig(port, "", 19200, 0, 8, 1, 4096, 4096);
    if (ret < 0) {
        SetStatus(OpenErrorText(ret));
    } else {
        SetComTime(port, 2.0);
        FlushInQ(port);
        FlushOutQ(port);
        SetCTSMode(port, 0);
        InstallComCallback(port, eventMask, protocol::kFrameBytes, sync, RX_Receive_Function, nullptr);
        ret = CheckComLine(port);
        if (ret == 1) ConnectSequence();
    }
    ShowStatus();
}

void RX_Receive_Function(int /*portNumber*/, int mask, void * /*callbackData*/) {
    if (!(mask & LWRS_RECEIVE)) return;
    // Bytes before the sensor's sync word are dropped, and the frame is taken
    // once all of it waits, so that every later answer is read in step.
    unsigned char waiting[kBufferSize];
    const int n = ComPeek(com, reinterpret_cast<char *>(waiting), kBufferSize);
    if (n >= protocol::kFrameBytes && StrayAnswerOwed()) {
        // A late answer, or the rest of one given up on: no request's.
        ComRd(com, reinterpret_cast<char *>(waiting), n);
        StrayBytesDropped(n);
        return;
    }
    const frame::AnswerStep step = frame::NextAnswerStep(waiting, n);
    if (step.drop > 0) ComRd(com, reinterpret_cast<char *>(waiting), step.drop);  // waiting already: no wait
    if (!step.take) return;  // called again once the rest is in
    ComRd(com, reinterpret_cast<char *>(szReadBuf), protocol::kFrameBytes);
    GetRxBuf(PNUM);
    rx_flag = 1;
    graphrefresh = 1;
    AnswerTaken();
    if (n - step.drop > protocol::kFrameBytes) TrailingBytesSeen();
    FlushInQ(com);  // whatever came beyond the frame
}

int CheckComLine(int /*port*/) {  // every caller passes com, which the exchange uses
    int result = 0;
    CopyVarsToPP();  // the echo request carries the current parameter set
    WriteRequest(protocol::kEcho);
    const ExchangeOutcome outcome = AwaitAnswerFrame({TIMEOUT, true});
    if (outcome == kAnswered) {
        // An answer that came in during the last pass is evaluated as well.
        pp[0] = frame::SyncOf(szReadBuf);
        if (pp[0] == protocol::kAnswerSync) {
            SetStatus("Echo Check - Line Ok!");
            result = 1;
        } else {
            SetStatus("read error - not sync byte 0xAA!");
        }
    } else if (outcome == kTimedOut) {
        SetStatus("Timeout-RS-232...");
    }  // superseded: the port change that took the line has its own outcome
    ShowStatus();
    return result;
}

int CC_DropDCom(int panel, int control, int event, void *, int, int) {
    if (event != EVENT_COMMIT && event != EVENT_VAL_CHANGED) return 0;
    stop_flag = 1;  // a running live loop ends
    int chosen = com;
    GetCtrlVal(panel, control, &chosen);
    CloseCom(com);
    LineChanged(chosen == com);
    com = chosen;
    ShowStatusText("Init COM-Port ...");
    InitRS232(com);
    return 0;
}

}  // namespace ravor
