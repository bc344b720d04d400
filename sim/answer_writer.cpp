#include "sim/answer_writer.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace sim {

std::size_t AnswerWriter::Write(int fd, const unsigned char *data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, data + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // nobody takes the bytes: they are lost, as on a real line
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool AnswerWriter::PauseUntil(Nanos t) {
    // Long pauses (a late answer, a gap between pieces) are slept in slices,
    // so that a stop is seen within one.
    constexpr Nanos kSlice = 10 * kMillis;
    while (Now() < t) {
        if (Stopped()) return false;
        SleepUntil(std::min(t, Now() + kSlice));
    }
    return !Stopped();
}

std::size_t AnswerWriter::Send(int fd, const std::vector<unsigned char> &bytes, Nanos ready) {
    Nanos start = std::max(ready, lineFreeAt_) + config_.lateMs * kMillis;
    if (config_.lateMs > 0) {
        if (!PauseUntil(start)) return 0;
        if (listen_) listen_();
    }
    const std::size_t piece = config_.splitBytes > 0 ? static_cast<std::size_t>(config_.splitBytes)
                                                     : std::max<std::size_t>(bytes.size(), 1);
    std::size_t sent = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t count = std::min(piece, bytes.size() - at);
        if (at > 0) {
            start = std::max(start, Now()) + config_.splitGapMs * kMillis;
            if (!PauseUntil(start)) break;
            if (listen_) listen_();
        }
        if (config_.paced) {
            for (std::size_t k = 0; k < count; ++k) {
                if (Stopped()) break;
                // A byte is on the far side once its stop bit is through.
                SleepUntil(start + ByteTimes(static_cast<std::int64_t>(k + 1)));
                sent += Write(fd, &bytes[at + k], 1);
                if (listen_) listen_();
            }
            start += ByteTimes(static_cast<std::int64_t>(count));
        } else {
            sent += Write(fd, &bytes[at], count);
            start = Now();
        }
    }
    lineFreeAt_ = config_.paced ? start : Now();
    return sent;
}

}  // namespace sim
