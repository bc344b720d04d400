// Puts answer bytes on the line: paced at 19200 baud (each byte leaves one
// byte time after the one before it, on an absolute schedule so that the
// pacing does not drift), or all at once; optionally late and in pieces.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "sim/line_clock.h"

namespace sim {

struct WriterConfig {
    bool paced = true;
    int splitBytes = 0;  // 0: one piece
    int splitGapMs = 0;
    int lateMs = 0;
};

class AnswerWriter {
public:
    // listen is called between bytes and pieces, so that requests arriving
    // while an answer goes out are timed when they come; stopped is asked
    // as often, and ends an answer part-way when it says so.
    AnswerWriter(const WriterConfig &config, std::function<void()> listen,
                 std::function<bool()> stopped = {})
        : config_(config), listen_(std::move(listen)), stopped_(std::move(stopped)) {}

    // Sends bytes on fd; the first byte starts on the line at ready (or when
    // the previous answer has left, whichever is later) plus the lateness.
    // Returns the number of bytes the line took.
    std::size_t Send(int fd, const std::vector<unsigned char> &bytes, Nanos ready);

private:
    std::size_t Write(int fd, const unsigned char *data, std::size_t count);
    // Sleeps until t, listening now and then; false when stopped meanwhile.
    bool PauseUntil(Nanos t);
    bool Stopped() const { return stopped_ && stopped_(); }

    WriterConfig config_;
    std::function<void()> listen_;
    std::function<bool()> stopped_;
    Nanos lineFreeAt_ = 0;
};

}  // namespace sim
