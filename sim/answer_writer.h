// Puts answer bytes on the line: paced at 19200 baud (each byte leaves one
// byte time after the one before it, on an absolute schedule so that the
// pacing does not drift), or all at once; optionally late and in pieces.
//
// It never waits itself, so that one thread can serve many sensors: Queue
// plans an answer's writes, WriteDue makes those due by now, NextDue says
// when to come back.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/line_clock.h"

namespace sim {

struct WriterConfig {
    bool paced = true;
    int splitBytes = 0;  // 0: one piece
    int splitGapMs = 0;
    int lateMs = 0;
    // On a paced line, the most bytes one write carries. 1 puts each byte on
    // the line as its stop bit is through; more bytes go out together when
    // the last of them is due (never earlier), for fewer wake-ups.
    int writeBytes = 1;
};

class AnswerWriter {
public:
    explicit AnswerWriter(const WriterConfig &config) : config_(config) {}

    // Plans bytes: the first starts on the line at ready (or when the
    // previous answer has left, whichever is later) plus the lateness.
    // The answer before must be done (not Busy).
    void Queue(std::vector<unsigned char> bytes, Nanos ready);

    // Writes on fd whatever of the answer is due by now.
    void WriteDue(int fd, Nanos now);

    // An answer is planned and not all of it due yet.
    bool Busy() const { return next_ < writes_.size(); }

    // When the next write is due; -1 when not Busy.
    Nanos NextDue() const { return Busy() ? writes_[next_].due : -1; }

    // How many of the answer's bytes the line took (a byte nobody reads is
    // lost, as on a real line).
    std::size_t Sent() const { return sent_; }

    // Forgets the rest of the answer (the device is gone).
    void Drop() { next_ = writes_.size(); }

private:
    struct Write {
        Nanos due;
        std::size_t at;
        std::size_t count;
    };

    WriterConfig config_;
    std::vector<unsigned char> bytes_;
    std::vector<Write> writes_;
    std::size_t next_ = 0;
    std::size_t sent_ = 0;
    Nanos lineFreeAt_ = 0;
};

}  // namespace sim
