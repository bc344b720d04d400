// The Statistics window: the figures of the live loops (live_statistics.h)
// with a histogram of the measured value against the setpoint and the
// tolerance limits, opened from the strip chart's and the bar graph's
// context menus or by Ctrl+T on either panel. While a loop runs it follows
// the frames twice a second; Reset statistics counts afresh, Copy all and
// Ctrl+C copy the figures, Save as CSV... writes them to a file.
#pragma once

namespace ravor {

inline constexpr const char *kStatisticsTitle = "Statistics";
inline constexpr const char *kStatisticsKeys = "Ctrl+T";
inline constexpr const char *kStatisticsMenuText = "S&tatistics...";

// Opens the window (or raises it).
void ShowStatisticsWindow();

// Adds the menu item to the two graphs' context menus and gives both panels
// the key; after the panels are loaded and the graphs have their menus.
void OfferStatistics();

}  // namespace ravor
