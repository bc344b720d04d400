// Statistics over the run frames fed since the start or the last reset:
// mean, spread and extremes of the measured value and the edges. It takes
// values, not the live variables, so that the window, the record command and
// a plant monitor can share it. Feeding a frame costs a few dozen arithmetic
// operations and allocates nothing.
#pragma once

#include "live/running_series.h"

#include <array>
#include <cstdint>

namespace ravor {

// What the statistics take of one run frame (the live variables of gui.h).
struct RunFrameValues {
    std::uint16_t Mvalue = 0;   // measured value, pixels
    std::uint32_t umValue = 0;  // measured value, micrometres
    std::uint16_t Ledge = 0, Redge = 0;
};

enum class StatSeries { kMeasuredPixels, kMeasuredMicrometres, kLeftEdge, kRightEdge };
constexpr int kStatSeriesCount = 4;

class RunStatistics {
public:
    void Add(const RunFrameValues &frame);
    void Reset();

    std::uint64_t Frames() const { return series_[0].Count(); }
    SeriesSummary Summary(StatSeries series) const;

private:
    std::array<RunningSeries, kStatSeriesCount> series_;
};

}  // namespace ravor
