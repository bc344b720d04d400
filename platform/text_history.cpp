/*
 * Keeps the texts in a ring by write index and count; the constructor's minimum of 1 keeps the
 * modulo from dividing by zero.
 */
#include "platform/text_history.h"

#include <algorithm>

TextHistory::TextHistory(int capacity) : ring_(static_cast<std::size_t>(std::max(capacity, 1))) {}

void TextHistory::Add(const QString &text) {
    TimedText &slot = ring_[static_cast<std::size_t>(next_)];
    slot = {QDateTime::currentDateTime(), text};
    next_ = (next_ + 1) % Capacity();
    size_ = std::min(size_ + 1, Capacity());
    emit added(slot);
}

void TextHistory::Clear() {
    std::fill(ring_.begin(), ring_.end(), TimedText{});
    next_ = 0;
    size_ = 0;
    emit cleared();
}

const TimedText &TextHistory::Newest(int i) const {
    // A C++ remainder can be negative: with capacity 3 and next_ 0, Newest(0) turns -1 into 2.
    const int at = ((next_ - 1 - i) % Capacity() + Capacity()) % Capacity();
    return ring_[static_cast<std::size_t>(at)];
}
