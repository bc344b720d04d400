// Saving what the graphs show: a context menu on the bar graph, the strip
// chart and the video graph saves the picture (PNG, SVG, PDF) and, as
// comma-separated text, the strip chart's history and the video graph's
// video line. It sends nothing to the sensor and leaves the live loops,
// szStatus and the graphs as they were.
#pragma once

namespace ravor {

// Gives the three graphs their menu (again: replaces it).
void InstallGraphExport();

}  // namespace ravor
