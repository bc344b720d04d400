#include "link/video_decode.h"

#include "link/frame_codec.h"
#include "link/protocol.h"

namespace ravor {

void DecodeVideoBlock(const unsigned char *answer, int bytesRead, int samples, int start, unsigned short *line) {
    for (int i = 0; i < samples; ++i) {
        const long long at = static_cast<long long>(start) + i;  // no start makes it overflow
        if (at < 0 || at >= protocol::kVideoSamples) continue;   // off the line
        line[at] = 2 * i + 1 < bytesRead ? frame::GetWord(answer, i) : 0;
    }
}

}  // namespace ravor
