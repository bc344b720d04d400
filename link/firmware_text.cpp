#include "link/firmware_text.h"

#include "link/frame_codec.h"
#include "platform/formatting.h"

#include <cstring>

namespace ravor {

void DecodeFirmwareText(const unsigned char *answer, unsigned short board, char (&text)[kFirmwareBytes]) {
    std::memset(text, 0, sizeof text);
    if (protocol::FirmwareInWords(board)) {
        int codes[kFirmwareBytes / 2];
        for (int i = 0; i < kFirmwareBytes / 2; ++i) codes[i] = frame::GetWord(answer, i);
        // The format's counts are the answer's bytes and its words.
        static_assert(kFirmwareBytes == 72, "the format below spells the firmware answer's length");
        Fmt(text, sizeof text, "%72c<%36i", codes);
    } else {
        // A text that fills all 72 bytes without a zero byte is cut to the
        // 71 characters the status holds.
        std::memcpy(text, answer, strnlen(reinterpret_cast<const char *>(answer), kFirmwareBytes - 1));
    }
}

}  // namespace ravor
