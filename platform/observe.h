// What tests and benchmarks may look at beyond the program's own calls:
// the widgets behind panels and controls (to click and type on them) and the
// state of graphs and strip charts.
#pragma once

#include "platform/graph_view.h"

#include <vector>

class QAccessibleEvent;
class QWidget;

QWidget *GetPanelWidget(int panel);
QWidget *GetCtrlWidget(int panel, int control);
std::vector<PlotInfo> GetGraphPlots(int panel, int control);
// Points the strip chart shows of a trace (1-based), oldest first.
std::vector<double> GetStripChartTrace(int panel, int control, int trace);
int GetTraceColor(int panel, int control, int trace);

// The accessibility notifications the platform sends for changes the program
// makes (a readout's new number). Qt hands them on only while an assistive
// technology listens, which never happens offscreen; a watcher sees them
// all. nullptr stops watching.
using AccessibilityWatcher = void (*)(QAccessibleEvent *event);
void WatchAccessibility(AccessibilityWatcher watcher);
