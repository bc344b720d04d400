// The sensor's firmware text (command 7): 72 bytes, not a frame, read by
// counting the bytes waiting, without processing events.
#include "link/firmware_info.h"

#include "link/frame.h"
#include "link/hardware_info.h"
#include "link/polled_exchange.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

#include <cstring>

namespace ravor {

namespace {
constexpr double kFirmwareWait = 2.0;
}  // namespace

int GetVERSIONInfo() {
    ReceiveNotificationOff(kFirmwareBytes);
    WritePolledRequest(protocol::kFirmware, pp);  // pp as it stands
    ShowStatusText("Waiting for firmware info ...");
    const PolledOutcome outcome = AwaitPolledAnswer({kFirmwareBytes, kFirmwareWait, /*pumpEvents*/ false});
    if (outcome.timedOut) SetStatus("Timeout - reading firmware info!");

    szVersion[0] = '\0';
    ReadPolledAnswer(outcome);
    if (nBytesR == kFirmwareBytes) {
        char text[kFirmwareBytes];
        DecodeFirmwareText(szReadBuf, pcbtype, text);
        if (FirmwareInWords(pcbtype)) std::memcpy(szVersion, text, sizeof szVersion);  // the converted text
        SetStatus(text);
    }

    ReceiveNotificationOn();
    FlushQueues();
    rx_flag = 0;
    ShowStatus();
    return outcome.waiting;
}

}  // namespace ravor
