#include "live/pixel_histogram.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <limits>
#include <numeric>

namespace ravor {

namespace {
constexpr std::size_t kValues = std::size_t(std::numeric_limits<std::uint16_t>::max()) + 1;
}

void PixelHistogram::Free::operator()(std::uint64_t *counts) const { std::free(counts); }

// calloc hands a table this large over as fresh pages of the system, zero
// without being written.
PixelHistogram::PixelHistogram() : counts_(static_cast<std::uint64_t *>(std::calloc(kValues, sizeof(std::uint64_t)))) {
    if (!counts_) throw std::bad_alloc();
}

void PixelHistogram::Reset() {
    if (least_ <= most_) std::fill(counts_.get() + least_, counts_.get() + most_ + 1, 0);
    least_ = kValues;
    most_ = 0;
}

HistogramFill PixelHistogram::Fill(std::span<std::uint64_t> bins, std::uint16_t first,
                                   std::uint16_t last) const {
    HistogramFill fill;
    fill.first = std::min(first, last);
    fill.last = std::max(first, last);
    const std::uint64_t *counts = counts_.get();
    const std::uint64_t *begin = counts + fill.first;
    const std::uint64_t *end = counts + fill.last + 1;
    // Outside least .. most every count is 0.
    const std::uint64_t *seenBegin = counts + std::min<std::size_t>(least_, kValues);
    const std::uint64_t *seenEnd = least_ <= most_ ? counts + most_ + 1 : seenBegin;
    fill.below = std::accumulate(seenBegin, std::max(seenBegin, std::min(begin, seenEnd)), std::uint64_t{0});
    fill.above = std::accumulate(std::min(seenEnd, std::max(end, seenBegin)), seenEnd, std::uint64_t{0});

    // Value first + v lies in bin i when i * span <= v * n < (i + 1) * span,
    // that is from v = ceil(i * span / n) to just before ceil((i + 1) * span / n):
    // one sum a bin, no division a value. The products stay below 2^64 for
    // any number of bins that fits in memory.
    const std::uint64_t span = std::uint64_t(fill.last) - fill.first + 1;
    const std::uint64_t n = bins.size();
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto from = std::ptrdiff_t((i * span + n - 1) / n);
        const auto to = std::ptrdiff_t(((i + 1) * span + n - 1) / n);
        bins[i] = std::accumulate(begin + from, begin + to, std::uint64_t{0});
    }
    return fill;
}

}  // namespace ravor
