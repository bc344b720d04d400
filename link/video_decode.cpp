#include "link/video_decode.h"

#include "link/frame_codec.h"
#include "live/gui.h"

namespace ravor {

void DecodeVideoBlock(const unsigned char *answer, int bytesRead, int samples, int start, unsigned short *line) {
    for (int i = 0; i < samples && start + i < kVideoSamples; ++i)
        line[start + i] = 2 * i + 1 < bytesRead ? frame::GetWord(answer, i) : 0;
}

}  // namespace ravor
