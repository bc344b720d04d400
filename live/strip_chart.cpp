// The strip chart: the last 100 samples of the tolerance lines, the
// setpoint, the measured value and the analog value.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/analysis.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

#include <algorithm>
#include <limits>

namespace ravor {

namespace {
constexpr int kHistory = kStripSamples * kStripTraces;
constexpr int kTraceColors[kStripTraces] = {0x008000, 0x008000, 0x000000, 0xFF0000, 0xFF0000};
constexpr int kPointsPerScreen = 101;

// What one update hands the chart: a gap, then the history. The screen holds
// 101 points and every update appends 101, so the screen shows exactly the
// 100 samples; handed the bare history it would keep, at its left edge, the
// newest sample of the update before.
double screen[kStripTraces + kHistory];

// The analog output's value as the analog mode picks it.
int AnalogValue() {
    switch (anaMode) {
        case 0: return Mvalue;
        case 1: case 3: return anaMax;
        case 2: case 4: return anaMin == protocol::kNoAnalogMinimum ? 1 : anaMin;
        default: return 0;
    }
}
}  // namespace

void PlotRAWGraph() {
    const int v = AnalogValue();
    Shift(arrayNORM, kHistory, -kStripTraces, arrayNORM);  // drop the oldest sample

    int upper = tVal + tTol;
    int lower = tVal - tTol;
    int low, high;
    if (tTol < 10) {
        low = tVal - 40;
        high = tVal + 40;
        if (Mvalue > high) high = Mvalue + 20;
        if (Mvalue < low) low = Mvalue - 20;
    } else {
        low = tVal - 4 * tTol;
        high = tVal + 4 * tTol;
        if (Mvalue > high) high = Mvalue + 50;
        if (Mvalue < low) low = Mvalue - 50;
    }
    if (upper > 1023) upper = 1023;
    if (lower < 1) lower = 1;
    if (high > 1023) high = 1023;
    if (low < 1) low = 1;

    double *sample = arrayNORM + kHistory - kStripTraces;
    sample[kTraceUpper] = upper;
    sample[kTraceLower] = lower;
    sample[kTraceSetpoint] = tVal;
    sample[kTraceMeasured] = Mvalue;
    sample[kTraceAnalog] = v;

    SetCtrlAttribute(pHandle, PANEL_STRIPCHART, ATTR_POINTS_PER_SCREEN, kPointsPerScreen);
    SetCtrlAttribute(pHandle, PANEL_STRIPCHART, ATTR_SMOOTH_UPDATE, 1);
    int zoom = 0;
    GetCtrlVal(pHandle, PANEL_TOGGBTN_Zoom, &zoom);
    if (zoom == 0)
        SetAxisScalingMode(pHandle, PANEL_STRIPCHART, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ccdmaxpixel);
    else
        SetAxisScalingMode(pHandle, PANEL_STRIPCHART, VAL_LEFT_YAXIS, VAL_MANUAL, low, high);
    for (int trace = 1; trace <= kStripTraces; ++trace)
        SetTraceAttribute(pHandle, PANEL_STRIPCHART, trace, ATTR_TRACE_COLOR, kTraceColors[trace - 1]);
    SetCtrlAttribute(pHandle, PANEL_STRIPCHART, ATTR_NUM_TRACES, kStripTraces);
    for (int i = 0; i < kStripTraces; ++i) screen[i] = std::numeric_limits<double>::quiet_NaN();
    std::copy(arrayNORM, arrayNORM + kHistory, screen + kStripTraces);
    PlotStripChart(pHandle, PANEL_STRIPCHART, screen, kStripTraces + kHistory);
}

}  // namespace ravor
