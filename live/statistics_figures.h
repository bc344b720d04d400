// The run statistics as figures a person reads, the same in the window, on
// the clipboard, in a saved CSV file and from the stats and record
// commands: which series there are and what they are called, how each
// number is written, and why Cp and Cpk are not given when they are not.
#pragma once

#include "live/statistics.h"
#include "platform/figure_table.h"

#include <span>
#include <string>
#include <vector>

namespace ravor {

// Stands for a figure that is not defined (fewer than two frames, no spread).
inline constexpr const char *kNoFigure = "–";

struct StatSeriesInfo {
    StatSeries series;
    const char *title;  // with its unit
    const char *key;    // in JSON
};
std::span<const StatSeriesInfo> StatSeriesInfos();

// Why Cp and Cpk are missing; "" when they are there.
const char *CapabilityReason(CapabilityStatus status);

// A number with a fixed count of decimals, whatever the locale ("512.250").
std::string FixedText(double value, int decimals);

// Two tables: the series (n, mean, sample sigma, min, max, range), then the
// tolerance band, the frames outside it and Cp and Cpk with a note.
std::vector<FigureTable> StatisticsTables(const RunStatistics &statistics);

}  // namespace ravor
