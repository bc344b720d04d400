/*
 * Supplies the Statistics window with its content and actions. The generic figures window gets a
 * set of callbacks; Content builds the caption, tables and histogram from the live statistics, and
 * the others reset them, give them as text or save them. The callbacks fetch the live statistics
 * when they are called, so none of them works on figures kept from an earlier call. The same
 * opening function is hooked to the graphs' context menus and to the shortcut.
 */
#include "live/statistics_window.h"

#include "live/live_statistics.h"
#include "live/statistics_figures.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"
#include "platform/context_menu.h"
#include "platform/figures_window.h"
#include "platform/file_io.h"
#include "platform/file_select.h"
#include "platform/panel_shortcut.h"
#include "platform/utility.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace ravor {

namespace {
constexpr std::size_t kMostBins = 50;
constexpr int kLimitColour = 0x008000;     // as the strip chart's tolerance lines
constexpr int kSetpointColour = 0x000000;  // as its setpoint

// Only the program start has a sentence of its own without a count; after any other start the
// count is given even when it is 0, as in "0 frames since Run started".
std::string Caption(const RunStatistics &s) {
    const std::uint64_t n = s.Frames();
    std::string since;
    switch (LiveStatisticsStart()) {
        case StatisticsStart::kProgramStart: return "No frames yet: the figures count the frames of Run or Video.";
        case StatisticsStart::kRun: since = "since Run started"; break;
        case StatisticsStart::kVideo: since = "since Video started"; break;
        case StatisticsStart::kReset: since = "since the statistics were reset"; break;
        case StatisticsStart::kPlayback: since = "of the recording played, since it started or was moved"; break;
    }
    return std::to_string(n) + (n == 1 ? " frame " : " frames ") + since;
}

// The measured value's histogram over the values seen and the tolerance
// band together, one bin a pixel while they span no more than kMostBins.
// Value v stands for the pixel [v, v + 1): the limits are drawn at the
// band's outer edges, so that every bar between them is in tolerance, and
// the setpoint in the middle of its pixel.
HistogramContent Histogram(const RunStatistics &s) {
    HistogramContent h;
    h.axis = "measured value [pixel]";
    const SeriesSummary seen = s.Summary(StatSeries::kMeasuredPixels);
    if (seen.count == 0) {
        h.description = "No frames yet.";
        return h;
    }
    const Capability c = s.CapabilityNow();
    const ToleranceBand band = BandOf(c.setpoint, c.tolerance);
    // The histogram takes 16-bit bounds, while the band can reach past either end. Setpoint 5 with
    // tolerance 10 has its lower limit at -5, and the bars then begin at 0.
    const std::int64_t first = std::clamp<std::int64_t>(std::min<std::int64_t>(seen.min, band.lower), 0, 0xFFFF);
    const std::int64_t last = std::clamp<std::int64_t>(std::max<std::int64_t>(seen.max, band.upper), 0, 0xFFFF);
    // Both ends count, so the span is at least 1 and there is at least one bin, which the search
    // for the fullest bar relies on. 480 to 520 gives 41 bins of width 1; 400 to 599 gives 200
    // pixels in 50 bins of width 4.
    const std::size_t span = static_cast<std::size_t>(last - first + 1);
    std::array<std::uint64_t, kMostBins> bins{};
    const std::span<std::uint64_t> used(bins.data(), std::min(span, kMostBins));
    s.MeasuredHistogram(used, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last));
    h.first = static_cast<double>(first);
    h.width = static_cast<double>(span) / static_cast<double>(used.size());
    h.counts.assign(used.begin(), used.end());
    // The marks use the band as it is, not cut to the pixel range. Setpoint 500 with tolerance 10
    // puts them at 490, 500.5 and 511, as pixel 510 reaches up to 511.
    h.marks = {{static_cast<double>(band.lower), "lower limit", kLimitColour},
               {c.setpoint + 0.5, "setpoint", kSetpointColour},
               {static_cast<double>(band.upper) + 1.0, "upper limit", kLimitColour}};

    // max_element returns the first of equal bins, so on a tie the description names the leftmost
    // bar.
    const auto fullest = std::max_element(used.begin(), used.end());
    const double from = h.first + h.width * static_cast<double>(fullest - used.begin());
    h.description = std::to_string(seen.count) + " frames in " + std::to_string(used.size()) + " bars from " +
                    std::to_string(first) + " to " + std::to_string(last) + " pixel; the fullest, from " +
                    FixedText(from, 1) + " to " + FixedText(from + h.width, 1) + ", holds " +
                    std::to_string(*fullest) + "; setpoint " + std::to_string(c.setpoint) + ", limits " +
                    std::to_string(band.lower) + " and " + std::to_string(band.upper) + ".";
    return h;
}

FiguresContent Content() {
    const RunStatistics &s = LiveStatistics();
    return {Caption(s), StatisticsTables(s), Histogram(s)};
}

// The folder of the last file saved here; the home folder until then.
char lastFolder[1024];

void SaveCsv() {
    char path[sizeof lastFolder];
    // If the home folder cannot be found, the buffer is emptied again so that the dialog is not
    // handed a leftover from the failed call.
    if (!lastFolder[0] && GetHomeDir(lastFolder, sizeof lastFolder) < 0) lastFolder[0] = '\0';
    const int chosen = FileSelectPopup(lastFolder, "statistics.csv", "*.csv", "Save statistics as CSV",
                                       VAL_SAVE_BUTTON, /*restrictDirectory*/ 0, /*restrictExtension*/ 1,
                                       /*allowCancel*/ 1, /*allowMakeDirectory*/ 1, path, sizeof path);
    // Cancelling ends without a status text; only a failure of the dialog is reported.
    if (chosen == VAL_NO_FILE_SELECTED) return;
    if (chosen < 0) {
        ShowStatusText(chosen == kFileSelectPathTooLong ? "Save failed: the path is too long"
                                                        : "Save failed: the file dialog failed");
        return;
    }
    // The folder is remembered before the file is written, so it is kept even if the save fails.
    // "/data/run.csv" leaves "/data". Both buffers have the same size and the part copied stops
    // before the slash, so the terminator fits.
    if (const char *slash = std::strrchr(path, '/')) {
        const std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(slash - path), 1);  // "/name": "/"
        std::memcpy(lastFolder, path, n);
        lastFolder[n] = '\0';
    }
    // The tables are built after the dialog has closed, so the file holds the figures as they
    // stand then, not as they stood when Save was chosen.
    const int result = SaveFigureTablesCsv(path, StatisticsTables(LiveStatistics()));
    const char *slash = std::strrchr(path, '/');
    // The joined strings are temporaries that live until the end of this whole statement, so the
    // pointers from c_str() hold during the call but must not be kept beyond it.
    ShowStatusText(result < 0 ? ("Save failed: " + std::string(FileErrorText(result))).c_str()
                              : ("Saved " + std::string(slash ? slash + 1 : path)).c_str());
}
}  // namespace

// The reset passes kReset so that the caption afterwards counts "since the statistics were reset".
// Copied text is separated by tabs, whereas saving goes through SaveCsv.
void ShowStatisticsWindow() {
    ShowFiguresWindow(pHandle, kStatisticsTitle, "&Reset statistics",
                      {.generation = LiveStatisticsGeneration,
                       .content = Content,
                       .reset = [] { ResetLiveStatistics(StatisticsStart::kReset); },
                       .text = [] { return FigureTablesText(StatisticsTables(LiveStatistics()), FigureTextForm::kTabs); },
                       .save = SaveCsv});
}

// Both graphs sit on the main panel, but the shortcut is set on the popup panel too. The handles
// are read here, once, so they must already be those of the loaded panels.
void OfferStatistics() {
    for (const int graph : {PANEL_STRIPCHART, PANEL_BARGRAPH})
        AddCtrlContextMenuItems(pHandle, graph, {{kStatisticsMenuText, ShowStatisticsWindow}});
    for (const int panel : {pHandle, pPopup}) SetPanelShortcut(panel, kStatisticsKeys, ShowStatisticsWindow);
}

}  // namespace ravor
