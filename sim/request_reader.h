// Cuts the byte stream from the program into 36-byte requests.
//
// A request starts with 00 55: bytes before it are dropped, found as the
// program finds its answers' sync word (frame_codec.h). A partial request
// that is left waiting for more than 200 ms is dropped as a whole.
//
// On a paced line a request counts as received only when its last byte would
// have come off a 19200-baud line: each byte takes one byte time after the
// byte before it (a pseudo-terminal hands over all 36 bytes at once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "link/frame_codec.h"
#include "sim/line_clock.h"

namespace sim {

constexpr Nanos kStalePartial = 200 * kMillis;

class RequestReader {
public:
    explicit RequestReader(bool paced) : paced_(paced) {}

    // Bytes that arrived at time now.
    void Feed(const unsigned char *data, std::size_t count, Nanos now);

    // Takes the next whole request received by now into frame; false when
    // there is none yet. Drops bytes that cannot start a request and stale
    // partial requests on the way. ahead: also a request that is whole in
    // the buffer but still on its way on the paced line, up to that long.
    bool Take(Nanos now, unsigned char (&frame)[protocol::kFrameBytes], Nanos ahead = 0);

    // When Take next has something to do (a request completes on the line
    // or a partial one goes stale); -1 when nothing is buffered.
    Nanos NextDeadline() const;

    // When the request last taken was (or will be) complete on the line
    // (paced) or in the buffer (unpaced).
    Nanos LastReceivedAt() const { return lastReceived_; }

    std::size_t Buffered() const { return bytes_.size(); }
    std::size_t Dropped() const { return dropped_; }

private:
    struct Byte {
        unsigned char value;
        Nanos arrived;  // when it was read from the pseudo-terminal
        Nanos onLine;   // when it would have been complete on the line
    };

    void Resynchronise();

    bool paced_;
    std::deque<Byte> bytes_;
    Nanos lastOnLine_ = 0;
    Nanos runStart_ = 0;
    std::int64_t runBytes_ = 0;
    bool anyByte_ = false;
    std::size_t dropped_ = 0;
    Nanos lastReceived_ = 0;
};

}  // namespace sim
