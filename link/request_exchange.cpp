#include "link/request_exchange.h"

#include "link/frame.h"
#include "link/serial_link.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"

namespace ravor {

int WriteRequest(int command) {
    order = command;
    FillTxBuf(static_cast<unsigned short>(order & 0xFFFF), pp);
    FlushOutQ(com);
    FlushInQ(com);
    rx_flag = 0;
    nBytesW = ComWrt(com, reinterpret_cast<const char *>(szWriteBuf), kFrameLength);
    return nBytesW;
}

int AwaitAnswerFrame(double limit) {
    tstart = Timer();
    for (;;) {
        ProcessSystemEvents();  // the receive notification runs in here
        tdiff = Timer() - tstart;
        if (tdiff > limit || rx_flag != 0) break;
    }
    return rx_flag != 0 ? 1 : 0;
}

}  // namespace ravor
