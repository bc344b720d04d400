/*
 * Turns the run statistics into two tables of finished text, so that whoever shows or saves them
 * needs no number formatting of its own. StatisticsTables asks for a summary per series and for
 * one capability result, and the small helpers above it write the rows and notes. A figure that is
 * not defined becomes kNoFigure instead of the 0 that the summaries hold in its place.
 */
#include "live/statistics_figures.h"

#include <charconv>
#include <iterator>

namespace ravor {

namespace {
// The tables list the series in this order. Each entry names its own StatSeries, so the order here
// need not follow the enum.
constexpr StatSeriesInfo kSeries[] = {
    {StatSeries::kMeasuredPixels, "Measured value [pixel]", "measuredPixels"},
    {StatSeries::kMeasuredMicrometres, "Measured value [µm]", "measuredMicrometres"},
    {StatSeries::kLeftEdge, "Left edge [pixel]", "leftEdge"},
    {StatSeries::kRightEdge, "Right edge [pixel]", "rightEdge"},
};
static_assert(std::size(kSeries) == kStatSeriesCount, "every series has its names");

constexpr int kMeanDecimals = 3;
constexpr int kCapabilityDecimals = 2;
constexpr int kShareDecimals = 2;

// After a single frame the mean and the extremes are already given, while stddev is still empty
// and shows as kNoFigure.
std::vector<std::string> SeriesRow(const char *title, const SeriesSummary &s) {
    if (s.count == 0) return {title, "0", kNoFigure, kNoFigure, kNoFigure, kNoFigure, kNoFigure};
    return {title,
            std::to_string(s.count),
            FixedText(s.mean, kMeanDecimals),
            s.stddev ? FixedText(*s.stddev, kMeanDecimals) : kNoFigure,
            std::to_string(s.min),
            std::to_string(s.max),
            std::to_string(s.range)};
}

std::string BandNote(const Capability &c) {
    if (c.bandChanges == 0) return "";
    return "changed " + std::to_string(c.bandChanges) + (c.bandChanges == 1 ? " time" : " times") +
           "; Cp and Cpk count from the last change";
}

// lowerBound is true for Cpk alone, as Cp cannot be negative. With setpoint 500, tolerance 10,
// mean 512 and sigma 2, Cpk is min(-2, 22) / 6 = -0.33 and gets the extra remark.
std::string CapabilityNote(const Capability &c, bool lowerBound) {
    if (c.status != CapabilityStatus::kAvailable) return CapabilityReason(c.status);
    std::string note = "over " + std::to_string(c.measured.count) + " frames";
    if (c.bandChanges > 0) note += " since the band changed";
    if (lowerBound && c.cpk < 0) note += "; below 0: the mean lies outside the band";
    return note;
}
}  // namespace

std::span<const StatSeriesInfo> StatSeriesInfos() { return kSeries; }

const char *CapabilityReason(CapabilityStatus status) {
    switch (status) {
        case CapabilityStatus::kAvailable: return "";
        case CapabilityStatus::kFewerThanTwoFrames: return "fewer than two frames";
        case CapabilityStatus::kFewerThanTwoSinceBandChange:
            return "setpoint or tolerance changed: fewer than two frames since";
        case CapabilityStatus::kNoSpread: return "σ is 0: the measured value did not vary";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new status is left out.
    return "";
}

std::string FixedText(double value, int decimals) {
    char text[64];
    // to_chars writes no terminating zero, so the string is built up to the end it returns.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return kNoFigure;  // beyond 10^60: not a figure of ours
    return std::string(text, end);
}

std::vector<FigureTable> StatisticsTables(const RunStatistics &statistics) {
    FigureTable series{"Series", {"Series", "n", "mean", "σ (sample)", "min", "max", "range"}, {}};
    for (const StatSeriesInfo &info : kSeries) series.rows.push_back(SeriesRow(info.title, statistics.Summary(info.series)));

    const Capability c = statistics.CapabilityNow();
    // Before the first frame the setpoint, the tolerance and the share all read 0, which are also
    // possible real values; only the frame count tells them apart. The count of frames out of
    // tolerance is a true 0 then and is shown as such.
    const bool any = statistics.Frames() > 0;
    FigureTable tolerance{"Tolerance", {"Figure", "value", "note"}, {}};
    tolerance.rows.push_back({"Setpoint ± tolerance [pixel]",
                              any ? std::to_string(c.setpoint) + " ± " + std::to_string(c.tolerance) : kNoFigure,
                              BandNote(c)});
    tolerance.rows.push_back({"Out of tolerance [frames]", std::to_string(statistics.OutOfTolerance()), ""});
    tolerance.rows.push_back({"Out of tolerance [%]",
                              any ? FixedText(100.0 * statistics.OutOfToleranceShare(), kShareDecimals) : kNoFigure,
                              ""});
    const bool available = c.status == CapabilityStatus::kAvailable;
    tolerance.rows.push_back(
        {"Cp", available ? FixedText(c.cp, kCapabilityDecimals) : kNoFigure, CapabilityNote(c, false)});
    tolerance.rows.push_back(
        {"Cpk", available ? FixedText(c.cpk, kCapabilityDecimals) : kNoFigure, CapabilityNote(c, true)});
    return {series, tolerance};
}

}  // namespace ravor
