#include "live/statistics.h"

namespace ravor {

void RunStatistics::Add(const RunFrameValues &frame) {
    series_[int(StatSeries::kMeasuredPixels)].Add(frame.Mvalue);
    series_[int(StatSeries::kMeasuredMicrometres)].Add(frame.umValue);
    series_[int(StatSeries::kLeftEdge)].Add(frame.Ledge);
    series_[int(StatSeries::kRightEdge)].Add(frame.Redge);
}

void RunStatistics::Reset() {
    for (RunningSeries &series : series_) series.Reset();
}

SeriesSummary RunStatistics::Summary(StatSeries series) const { return series_[int(series)].Summary(); }

}  // namespace ravor
