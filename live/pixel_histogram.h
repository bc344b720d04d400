// How often each pixel value (0..65535) came, and histograms read from that
// with any number of bins over any range. Counting a value costs one
// increment and two comparisons. The table (512 KiB) is taken from the
// system untouched: only the pages of the values that came become resident,
// a few KiB for a sensor's steady measurement, so that a monitor of hundreds
// of sensors does not hold half a MiB for each.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ravor {

// The range a histogram covered and the values that fell outside it.
struct HistogramFill {
    std::uint16_t first = 0, last = 0;  // the values the bins cover, both included
    std::uint64_t below = 0;            // values under first, in no bin
    std::uint64_t above = 0;            // values over last, in no bin
};

class PixelHistogram {
public:
    PixelHistogram();
    PixelHistogram(const PixelHistogram &) = delete;
    PixelHistogram &operator=(const PixelHistogram &) = delete;
    PixelHistogram(PixelHistogram &&) = default;  // the moved-from one is only destroyed
    PixelHistogram &operator=(PixelHistogram &&) = default;

    void Add(std::uint16_t value) {
        ++counts_[value];
        if (value < least_) least_ = value;
        if (value > most_) most_ = value;
    }
    void Reset();

    // Fills bins (all of them overwritten) with the counts of first..last
    // (taken in order when given the other way round). Each value stands for
    // the pixel interval [v, v + 1); the bins split first .. last + 1 into
    // equal parts, so value v goes to bin (v - first) * bins / (last - first + 1),
    // rounded down: a value on a bin edge falls into the bin that begins there.
    // Bins narrower than one pixel leave some empty. Without bins the values
    // in range are counted nowhere.
    HistogramFill Fill(std::span<std::uint64_t> bins, std::uint16_t first, std::uint16_t last) const;

private:
    struct Free {
        void operator()(std::uint64_t *counts) const;
    };
    std::unique_ptr<std::uint64_t[], Free> counts_;  // one per value, zero where none came
    // The least and the greatest value that came (least > most: none).
    std::uint32_t least_ = 0xFFFF + 1, most_ = 0;
};

}  // namespace ravor
