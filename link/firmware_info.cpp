// The sensor's firmware text (command 7): 72 bytes, not a frame, read by
// counting the bytes waiting, without processing events.
#include "link/firmware_info.h"

#include "link/frame.h"
#include "link/hardware_info.h"
#include "link/polled_exchange.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"

#include <cstring>

namespace ravor {

FirmwareOutcome GetVERSIONInfo(ShowText show) {
    FirmwareOutcome firmware;
    {
        const PolledAnswers polled(kFirmwareBytes);
        const PolledOutcome outcome =
            PolledRead(protocol::kFirmware, pp, {kFirmwareBytes, kFirmwareWait, /*pumpEvents*/ false},
                       {show, "Waiting for firmware info ..."});  // pp as it stands
        firmware.waiting = outcome.waiting;
        firmware.timedOut = outcome.timedOut;
        szVersion[0] = '\0';
        if (nBytesR == kFirmwareBytes) {
            DecodeFirmwareText(szReadBuf, pcbtype, firmware.text);
            if (protocol::FirmwareInWords(pcbtype)) std::memcpy(szVersion, firmware.text, sizeof szVersion);
            firmware.whole = true;
        }
    }
    FlushQueues();
    rx_flag = 0;
    return firmware;
}

}  // namespace ravor
