// How often each pixel value (0..65535) came, and histograms read from that
// with any number of bins over any range. Counting a value costs one
// increment; the table is the only memory (512 KiB, taken once).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

    void Add(std::uint16_t value) { ++counts_[value]; }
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
    std::vector<std::uint64_t> counts_;  // one per value
};

}  // namespace ravor
