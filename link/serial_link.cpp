#include "link/serial_link.h"

#include "link/frame.h"
#include "link/request_exchange.h"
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
        InstallComCallback(port, eventMask, kFrameLength, sync, RX_Receive_Function, nullptr);
        ret = CheckComLine(port);
        // When the sensor has answered, the connect sequence (hardware
        // description, RAM parameter set, firmware text) goes here.
    }
    ShowStatus();
}

void RX_Receive_Function(int /*portNumber*/, int mask, void * /*callbackData*/) {
    if (!(mask & 0x8000)) return;
    ComRd(com, reinterpret_cast<char *>(szReadBuf), kFrameLength);
    GetRxBuf(PNUM);
    rx_flag = 1;
    graphrefresh = 1;
    FlushInQ(com);  // whatever came beyond the frame
}

int CheckComLine(int port) {
    int result = 0;
    CopyVarsToPP();  // the echo request carries the current parameter set
    order = 5;
    FillTxBuf(static_cast<unsigned short>(order & 0xFFFF), pp);
    FlushOutQ(port);
    FlushInQ(port);
    rx_flag = 0;
    nBytesW = ComWrt(port, reinterpret_cast<const char *>(szWriteBuf), kFrameLength);
    if (!AwaitAnswerFrame(TIMEOUT)) SetStatus("Timeout-RS-232...");
    if (rx_flag == 1) {
        // An answer that came in during the last pass is evaluated as well.
        pp[0] = static_cast<unsigned short>(256 * szReadBuf[0] + szReadBuf[1]);
        if (pp[0] == 0x00AA) {
            SetStatus("Echo Check - Line Ok!");
            result = 1;
        } else {
            SetStatus("read error - not sync byte 0xAA!");
        }
    }
    ShowStatus();
    return result;
}

int CC_DropDCom(int panel, int control, int event, void *, int, int) {
    if (event != EVENT_COMMIT && event != EVENT_VAL_CHANGED) return 0;
    stop_flag = 1;  // a running live loop ends
    CloseCom(com);
    GetCtrlVal(panel, control, &com);
    ShowStatusText("Init COM-Port ...");
    InitRS232(com);
    return 0;
}

}  // namespace ravor
