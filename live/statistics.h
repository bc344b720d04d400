// Statistics over the run frames fed since the start or the last reset:
// mean, spread and extremes of the measured value and the edges, the frames
// out of tolerance, process capability against the tolerance band, and a
// histogram of the measured value. It takes values, not the live variables,
// so that the window, the record command and a plant monitor can share it.
// Feeding a frame costs a few dozen arithmetic operations and allocates
// nothing.
#pragma once

#include "live/pixel_histogram.h"
#include "live/running_series.h"

#include <array>
#include <cstdint>
#include <span>

namespace ravor {

// What the statistics take of one run frame (the live variables of gui.h).
struct RunFrameValues {
    std::uint16_t Mvalue = 0;   // measured value, pixels
    std::uint32_t umValue = 0;  // measured value, micrometres
    std::uint16_t Ledge = 0, Redge = 0;
    std::uint16_t tVal = 0, tTol = 0;  // setpoint and tolerance, pixels
};

// setpoint - tolerance .. setpoint + tolerance in pixels, both ends inside;
// signed, as the lower end may lie below 0.
struct ToleranceBand {
    std::int32_t lower, upper;
    bool Contains(std::uint32_t value) const {
        return std::int64_t(value) >= lower && std::int64_t(value) <= upper;
    }
};
constexpr ToleranceBand BandOf(std::uint16_t setpoint, std::uint16_t tolerance) {
    return {std::int32_t(setpoint) - tolerance, std::int32_t(setpoint) + tolerance};
}

enum class StatSeries { kMeasuredPixels, kMeasuredMicrometres, kLeftEdge, kRightEdge };
constexpr int kStatSeriesCount = 4;

// Why Cp and Cpk are there or not.
enum class CapabilityStatus {
    kAvailable,
    kFewerThanTwoFrames,             // since the start or reset, the band unchanged
    kFewerThanTwoSinceBandChange,    // the band changed, and fewer than two frames came since
    kNoSpread,                       // the measured value stayed the same: sigma is 0
};

// Process capability of the measured value (pixels) against the band of the
// frames it counts: those since the start, or since the setpoint or the
// tolerance last changed. Cp = 2 tolerance / 6 sigma; Cpk = min(upper - mean,
// mean - lower) / 3 sigma, below 0 when the mean lies outside the band.
struct Capability {
    CapabilityStatus status = CapabilityStatus::kFewerThanTwoFrames;
    double cp = 0, cpk = 0;                        // 0 unless kAvailable
    std::uint16_t setpoint = 0, tolerance = 0;     // the band counted against
    SeriesSummary measured;                        // the frames counted
    std::uint64_t bandChanges = 0;                 // since the start or reset
};

class RunStatistics {
public:
    void Add(const RunFrameValues &frame);
    void Reset();

    std::uint64_t Frames() const { return series_[0].Count(); }
    SeriesSummary Summary(StatSeries series) const;

    // Frames whose measured value lay outside their own frame's band, and
    // their share of all frames (0 before the first frame).
    std::uint64_t OutOfTolerance() const { return outOfTolerance_; }
    double OutOfToleranceShare() const;

    Capability CapabilityNow() const;

    // Histogram of the measured value over first..last, or over the least
    // to the greatest value seen (nothing seen: all bins 0, range 0..0);
    // bins as PixelHistogram::Fill says.
    HistogramFill MeasuredHistogram(std::span<std::uint64_t> bins, std::uint16_t first,
                                     std::uint16_t last) const;
    HistogramFill MeasuredHistogram(std::span<std::uint64_t> bins) const;

private:
    std::array<RunningSeries, kStatSeriesCount> series_;
    std::uint64_t outOfTolerance_ = 0;
    RunningSeries capabilitySeries_;  // the measured value since the band began
    std::uint16_t setpoint_ = 0, tolerance_ = 0;
    std::uint64_t bandChanges_ = 0;
    PixelHistogram histogram_;
};

}  // namespace ravor
