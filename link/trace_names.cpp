/*
 * Labels a traced block by its frame words, or returns an empty string.
 */
#include "link/trace_names.h"

#include "link/frame_codec.h"
#include "link/protocol.h"

#include <cstdio>

namespace ravor {

std::string DescribeTracedBlock(const unsigned char *bytes, int count) {
    // The length is checked before any word is read, so a short block is never read past its end.
    if (!bytes || count != protocol::kFrameBytes) return {};
    const std::uint16_t sync = frame::SyncOf(bytes);
    if (sync != protocol::kRequestSync && sync != protocol::kAnswerSync) return {};
    char name[40];
    std::snprintf(name, sizeof name, " cmd %u sync 0x%04X", unsigned{frame::CommandOf(bytes)}, unsigned{sync});
    return name;
}

}  // namespace ravor
