#include "live/running_series.h"

#include <cmath>

namespace ravor {

SeriesSummary RunningSeries::Summary() const {
    SeriesSummary s;
    if (count_ == 0) return s;
    s.count = count_;
    s.mean = double(origin_) + mean_;
    s.min = min_;
    s.max = max_;
    s.range = max_ - min_;
    // m2_ is a sum of squares; the clamp keeps a rounding slip below 0 out of sqrt.
    if (count_ >= 2) s.stddev = std::sqrt(std::max(m2_, 0.0) / double(count_ - 1));
    return s;
}

}  // namespace ravor
