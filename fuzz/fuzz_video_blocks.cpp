// The video data blocks with any byte count waiting: what one read takes of
// the bytes on the line, and the samples decoded from them into the video
// line.
//
// Input: byte 0 the block kind (even: 64 samples, odd: 256), bytes 1-4 the
// start index of a 64-sample block and bytes 5-8 the byte count the last
// poll found waiting (both signed, most significant first), then the bytes
// that came on the line.
#include "fuzz/fuzz_check.h"
#include "link/frame.h"
#include "link/polled_exchange.h"
#include "link/video_decode.h"
#include "live/gui.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using namespace ravor;

constexpr unsigned char kStaleByte = 0xEE;  // an earlier answer's bytes
constexpr unsigned short kOldSample = 0xBEEF;

std::int32_t SignedAt(const std::uint8_t *bytes) {
    const std::uint32_t u = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                            std::uint32_t(bytes[2]) << 8 | bytes[3];
    return static_cast<std::int32_t>(u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    constexpr std::size_t kHeader = 9;
    if (size < kHeader) return 0;
    const int samples = data[0] % 2 == 0 ? protocol::kVideoBlockSamples : kVideoSamples;
    const int start = samples == protocol::kVideoBlockSamples ? SignedAt(data + 1) : 0;
    const int waiting = SignedAt(data + 5);
    const std::uint8_t *line = data + kHeader;
    const std::size_t onLine = size - kHeader;

    // The read: never more than the buffer holds, nothing for no count, and
    // the port hands over what it has of that.
    const int count = PolledReadCount(waiting);
    FUZZ_CHECK(count >= 0 && count <= kBufferSize);
    FUZZ_CHECK(count == (waiting <= 0 ? 0 : std::min(waiting, kBufferSize)));
    const int bytesRead = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), onLine));
    std::memset(szReadBuf, kStaleByte, sizeof szReadBuf);
    std::memcpy(szReadBuf, line, static_cast<std::size_t>(bytesRead));

    std::fill(std::begin(adcbuf), std::end(adcbuf), kOldSample);
    DecodeVideoBlock(szReadBuf, bytesRead, samples, start, adcbuf);

    // Every sample of the block comes from the bytes read or is 0; every
    // other sample of the line keeps its value.
    for (int p = 0; p < kVideoSamples; ++p) {
        const long long i = static_cast<long long>(p) - start;  // index within the block
        if (i < 0 || i >= samples) {
            FUZZ_CHECK(adcbuf[p] == kOldSample);
        } else if (2 * i + 1 < bytesRead) {
            FUZZ_CHECK(adcbuf[p] == line[2 * i] * 256 + line[2 * i + 1]);
        } else {
            FUZZ_CHECK(adcbuf[p] == 0);
        }
    }
    return 0;
}
