#include "live/pixel_histogram.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace ravor {

namespace {
constexpr std::size_t kValues = std::size_t(std::numeric_limits<std::uint16_t>::max()) + 1;
}

PixelHistogram::PixelHistogram() : counts_(kValues, 0) {}

void PixelHistogram::Reset() { std::fill(counts_.begin(), counts_.end(), 0); }

HistogramFill PixelHistogram::Fill(std::span<std::uint64_t> bins, std::uint16_t first,
                                   std::uint16_t last) const {
    HistogramFill fill;
    fill.first = std::min(first, last);
    fill.last = std::max(first, last);
    const auto begin = counts_.begin() + fill.first;
    const auto end = counts_.begin() + fill.last + 1;
    fill.below = std::accumulate(counts_.begin(), begin, std::uint64_t{0});
    fill.above = std::accumulate(end, counts_.end(), std::uint64_t{0});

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
