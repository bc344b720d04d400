// The sensor's firmware text (command 7): 72 bytes, not a frame, read by
// counting the bytes waiting, without processing events.
#include "link/firmware_info.h"

#include "link/frame.h"
#include "link/frame_codec.h"
#include "link/hardware_info.h"
#include "link/polled_exchange.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "platform/formatting.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

#include <algorithm>
#include <cstring>

namespace ravor {

namespace {
constexpr int kWordBoard = 0;  // sends one character per big-endian word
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
        if (pcbtype == kWordBoard) {
            int codes[kFirmwareBytes / 2];
            for (int i = 0; i < kFirmwareBytes / 2; ++i) codes[i] = frame::GetWord(szReadBuf, i);
            Fmt(szVersion, sizeof szVersion, "%72c<%36i", codes);
            SetStatus(szVersion);
        } else {
            // A text that fills all 72 bytes without a zero byte is cut to
            // the 71 characters the status holds.
            char text[kFirmwareBytes + 1] = {};
            std::memcpy(text, szReadBuf, kFirmwareBytes);
            SetStatus(text);
        }
    }

    ReceiveNotificationOn();
    FlushQueues();
    rx_flag = 0;
    ShowStatus();
    return outcome.waiting;
}

}  // namespace ravor
