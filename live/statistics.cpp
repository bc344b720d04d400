/*
 * Folds each run frame into one running summary per series, a histogram and an out-of-tolerance
 * count, and works out the results only when they are asked for. A further summary of the measured
 * value serves capability alone and starts again when the setpoint or tolerance changes, while the
 * other sums run on across the change. Reset returns all of them to the state before the first
 * frame.
 */
#include "live/statistics.h"

#include <algorithm>

namespace ravor {

void RunStatistics::Add(const RunFrameValues &frame) {
    // Frames() reads the count of series_[0], so this test has to come before the series are fed
    // below. The first frame sets the band without counting as a change.
    if (Frames() == 0) {
        setpoint_ = frame.tVal;
        tolerance_ = frame.tTol;
    } else if (frame.tVal != setpoint_ || frame.tTol != tolerance_) {
        // Capability against a band means nothing over frames held to
        // another one: it counts afresh from this frame.
        setpoint_ = frame.tVal;
        tolerance_ = frame.tTol;
        ++bandChanges_;
        capabilitySeries_.Reset();
    }
    capabilitySeries_.Add(frame.Mvalue);

    series_[int(StatSeries::kMeasuredPixels)].Add(frame.Mvalue);
    series_[int(StatSeries::kMeasuredMicrometres)].Add(frame.umValue);
    series_[int(StatSeries::kLeftEdge)].Add(frame.Ledge);
    series_[int(StatSeries::kRightEdge)].Add(frame.Redge);
    // Each frame is judged by the band it carries, so a later setpoint does not reclassify earlier
    // frames. With setpoint 500 and tolerance 10, 490 and 510 are inside and 511 counts.
    if (!BandOf(frame.tVal, frame.tTol).Contains(frame.Mvalue)) ++outOfTolerance_;
    histogram_.Add(frame.Mvalue);
}

void RunStatistics::Reset() {
    for (RunningSeries &series : series_) series.Reset();
    outOfTolerance_ = 0;
    capabilitySeries_.Reset();
    setpoint_ = tolerance_ = 0;
    bandChanges_ = 0;
    histogram_.Reset();
}

SeriesSummary RunStatistics::Summary(StatSeries series) const { return series_[int(series)].Summary(); }

double RunStatistics::OutOfToleranceShare() const {
    return Frames() == 0 ? 0.0 : double(outOfTolerance_) / double(Frames());
}

Capability RunStatistics::CapabilityNow() const {
    Capability c;
    c.setpoint = setpoint_;
    c.tolerance = tolerance_;
    c.measured = capabilitySeries_.Summary();
    c.bandChanges = bandChanges_;
    // Past this return the summary covers two values or more, which is what lets stddev be
    // dereferenced below.
    if (c.measured.count < 2) {
        c.status = bandChanges_ > 0 ? CapabilityStatus::kFewerThanTwoSinceBandChange
                                    : CapabilityStatus::kFewerThanTwoFrames;
        return c;
    }
    const double sigma = *c.measured.stddev;
    if (sigma == 0) {
        c.status = CapabilityStatus::kNoSpread;
        return c;
    }
    const ToleranceBand band = BandOf(setpoint_, tolerance_);
    c.status = CapabilityStatus::kAvailable;
    c.cp = 2.0 * tolerance_ / (6.0 * sigma);
    // The nearer limit decides. Setpoint 500, tolerance 10, mean 504 and sigma 2 give Cp 20 / 12 =
    // 1.67, but Cpk min(6, 14) / 6 = 1.
    c.cpk = std::min(band.upper - c.measured.mean, c.measured.mean - band.lower) / (3.0 * sigma);
    return c;
}

HistogramFill RunStatistics::MeasuredHistogram(std::span<std::uint64_t> bins, std::uint16_t first,
                                               std::uint16_t last) const {
    return histogram_.Fill(bins, first, last);
}

HistogramFill RunStatistics::MeasuredHistogram(std::span<std::uint64_t> bins) const {
    const SeriesSummary seen = Summary(StatSeries::kMeasuredPixels);
    // The casts lose nothing: this series is fed from the 16-bit Mvalue alone.
    return histogram_.Fill(bins, std::uint16_t(seen.min), std::uint16_t(seen.max));
}

}  // namespace ravor
