// What the live views' tests share: the real panels with the program's
// variables as after start-up, and the graph state read back from them.
#pragma once

#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/userint.h"
#include "support/panel_fixture.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QList>
#include <QPointF>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace live_views {

using namespace ravor;

constexpr int kRed = 0xFF0000;
constexpr int kGreen = 0x00FF00;

// The bars of one colour, as (left, right) in plotting order; the fill and
// the heights must match the colour's band.
inline QList<QPointF> Bars(int color) {
    QList<QPointF> bars;
    for (const PlotInfo &p : GetGraphPlots(pHandle, PANEL_BARGRAPH)) {
        if (p.kind != PlotInfo::Rectangle || p.color != color) continue;
        if (p.fillColor != color) return {QPointF(-1e9, -1e9)};
        const double bottom = color == kRed ? 0.25 : 0.0, top = color == kRed ? 1.0 : 0.35;
        if (p.y1 != bottom || p.y2 != top) return {QPointF(-2e9, -2e9)};
        bars.append(QPointF(p.x1, p.x2));
    }
    return bars;
}

// A bar from a to b as the graph keeps it (left end first).
inline QPointF Bar(double a, double b) { return QPointF(std::min(a, b), std::max(a, b)); }

inline QPointF Cursor(int n) {
    double x = -1, y = -1;
    GetGraphCursor(pHandle, PANEL_BARGRAPH, n, &x, &y);
    return QPointF(x, y);
}

inline QPointF Range(int control, int axis) {
    int mode = -1;
    double lo = -1, hi = -1;
    GetAxisScalingMode(pHandle, control, axis, &mode, &lo, &hi);
    return QPointF(lo, hi);
}

template <typename T>
T Value(int panel, int control) {
    T v{};
    GetCtrlVal(panel, control, &v);
    return v;
}

inline void ClearLiveVariables() {
    Ledge = Redge = Mvalue = edcnt = mvstart = mvend = pixdelta = anaMax = anaMin = in0 = 0;
    umValue = 0;
}

// Each case starts from the variables as after start-up.
inline void ResetLiveViews() {

        InitVars();
        ClearLiveVariables();
        ccdtype = 0;
        ccdmaxpixel = 1024;
        SetCtrlVal(pPopup, POPUP_CheckStep1, 0);
        SetCtrlVal(pPopup, POPUP_CheckStep2, 0);
        SetCtrlVal(pHandle, PANEL_TOGGBTN_Zoom, 0);
}

}  // namespace live_views
