#include "sim/answer_writer.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace sim {

namespace {

std::size_t WriteAll(int fd, const unsigned char *data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, data + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // nobody takes the bytes: they are lost, as on a real line
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

void AnswerWriter::Queue(std::vector<unsigned char> bytes, Nanos ready) {
    bytes_ = std::move(bytes);
    writes_.clear();
    next_ = 0;
    sent_ = 0;
    Nanos start = std::max(ready, lineFreeAt_) + config_.lateMs * kMillis;
    // An empty answer (cut to nothing) still ends when it would have begun.
    if (bytes_.empty()) writes_.push_back({start, 0, 0});
    const std::size_t piece = config_.splitBytes > 0 ? static_cast<std::size_t>(config_.splitBytes)
                                                     : std::max<std::size_t>(bytes_.size(), 1);
    const std::size_t perWrite = static_cast<std::size_t>(std::max(config_.writeBytes, 1));
    for (std::size_t at = 0; at < bytes_.size(); at += piece) {
        const std::size_t count = std::min(piece, bytes_.size() - at);
        if (at > 0) start += config_.splitGapMs * kMillis;
        if (!config_.paced) {
            writes_.push_back({start, at, count});
            continue;
        }
        // A byte is on the far side once its stop bit is through.
        for (std::size_t k = 0; k < count; k += perWrite) {
            const std::size_t n = std::min(perWrite, count - k);
            writes_.push_back({start + ByteTimes(static_cast<std::int64_t>(k + n)), at + k, n});
        }
        start += ByteTimes(static_cast<std::int64_t>(count));
    }
    lineFreeAt_ = start;
}

void AnswerWriter::WriteDue(int fd, Nanos now) {
    while (Busy() && writes_[next_].due <= now) {
        const Write &w = writes_[next_++];
        sent_ += WriteAll(fd, bytes_.data() + w.at, w.count);
    }
}

}  // namespace sim
