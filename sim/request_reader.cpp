#include "sim/request_reader.h"

#include <vector>

namespace sim {

void RequestReader::Feed(const unsigned char *data, std::size_t count, Nanos now) {
    for (std::size_t i = 0; i < count; ++i) {
        // A byte that finds the line idle starts a new run of bytes; within
        // a run each byte follows the one before it by one byte time,
        // counted from the run's start so that no rounding adds up.
        if (!anyByte_ || now >= lastOnLine_) {
            runStart_ = now;
            runBytes_ = 0;
        }
        anyByte_ = true;
        lastOnLine_ = runStart_ + ByteTimes(++runBytes_);
        bytes_.push_back({data[i], now, lastOnLine_});
    }
}

void RequestReader::Resynchronise() {
    std::vector<unsigned char> values(bytes_.size());
    for (std::size_t i = 0; i < bytes_.size(); ++i) values[i] = bytes_[i].value;
    const int drop = frame::BytesBeforeSync(values.data(), static_cast<int>(values.size()), protocol::kRequestSync);
    bytes_.erase(bytes_.begin(), bytes_.begin() + drop);
    dropped_ += static_cast<std::size_t>(drop);
}

bool RequestReader::Take(Nanos now, unsigned char (&frame)[protocol::kFrameBytes], Nanos ahead) {
    Resynchronise();
    if (bytes_.empty()) return false;
    if (bytes_.size() < static_cast<std::size_t>(protocol::kFrameBytes)) {
        if (now - bytes_.front().arrived > kStalePartial) {
            dropped_ += bytes_.size();
            bytes_.clear();
        }
        return false;
    }
    const Byte &last = bytes_[protocol::kFrameBytes - 1];
    const Nanos received = paced_ ? last.onLine : last.arrived;
    if (now + ahead < received) return false;
    lastReceived_ = received;
    for (int i = 0; i < protocol::kFrameBytes; ++i) {
        frame[i] = bytes_.front().value;
        bytes_.pop_front();
    }
    return true;
}

Nanos RequestReader::NextDeadline() const {
    if (bytes_.empty()) return -1;
    if (bytes_.size() >= static_cast<std::size_t>(protocol::kFrameBytes)) {
        const Byte &last = bytes_[protocol::kFrameBytes - 1];
        return paced_ ? last.onLine : last.arrived;
    }
    return bytes_.front().arrived + kStalePartial + 1;
}

}  // namespace sim
