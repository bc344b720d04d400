// One series of unsigned readings summed up in one pass (Welford's method):
// count, mean, sample standard deviation, minimum, maximum. Cheap enough to
// update on every run frame and sound over days of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace ravor {

struct SeriesSummary {
    std::uint64_t count = 0;
    // The rest holds 0 while count is 0.
    double mean = 0;
    std::uint32_t min = 0, max = 0, range = 0;  // range = max - min
    std::optional<double> stddev;               // sample (n - 1); from two values on
};

class RunningSeries {
public:
    void Add(std::uint32_t value) {
        if (count_ == 0) origin_ = min_ = max_ = value;
        ++count_;
        // The sums run on the values less the first one: a series that varies
        // little far from 0 (micrometres near 2^32) keeps its digits. Both are
        // below 2^32, so the difference is exact in a double.
        const double x = double(value) - double(origin_);
        const double delta = x - mean_;
        mean_ += delta / double(count_);
        m2_ += delta * (x - mean_);
        min_ = std::min(min_, value);
        max_ = std::max(max_, value);
    }

    std::uint64_t Count() const { return count_; }
    SeriesSummary Summary() const;
    void Reset() { *this = RunningSeries(); }

private:
    std::uint64_t count_ = 0;
    std::uint32_t origin_ = 0, min_ = 0, max_ = 0;
    double mean_ = 0, m2_ = 0;  // of value - origin_
};

}  // namespace ravor
