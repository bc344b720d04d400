// The bar graph of the CCD line with its cursors, edge bars and tolerance
// bars, and the numeric readouts of the last run frame.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

namespace ravor {

namespace {
constexpr int kRed = 0xFF0000;
constexpr int kGreen = 0x00FF00;
constexpr double kRedBottom = 0.25, kRedTop = 1.0;
constexpr double kGreenBottom = 0.0, kGreenTop = 0.35;
constexpr double kBandTop = 0.25;

void RedBar(int x1, int x2) { PlotRectangle(pHandle, PANEL_BARGRAPH, x1, kRedBottom, x2, kRedTop, kRed, kRed); }
void GreenBar(int x1, int x2) {
    PlotRectangle(pHandle, PANEL_BARGRAPH, x1, kGreenBottom, x2, kGreenTop, kGreen, kGreen);
}
// Lower end of a tolerance window below 0 starts at pixel 1; an upper end
// beyond the last pixel value 1023 is drawn to 1024.
void LimitWindow(int *low, int *high) {
    if (*low < 0) *low = 1;
    if (*high > 1023) *high = 1024;
}
}  // namespace

void SetBarCursor(BarGraphCursor cursor, double x, double height) {
    SetGraphCursor(pHandle, PANEL_BARGRAPH, cursor, x, height);
}

void PlotEdgeLimitCursors(double height) {
    SetBarCursor(kEdgeLeftCursor, eBeg, height);
    SetBarCursor(kEdgeRightCursor, eEnd, height);
}

void PlotToleranceBand() {
    PlotRectangle(pHandle, PANEL_BARGRAPH, int{tVal} - int{tTol}, 0.0, int{tVal} + int{tTol}, kBandTop, kGreen,
                  kGreen);
}

void PlotVIDEOBarGraph() {
    // Measured position by evaluation mode.
    int p;
    if (eMode == 0) p = Ledge;
    else if (eMode == 1) p = Redge;
    else p = (Ledge == 0 || Redge == 0) ? 1 : (Ledge + Redge) / 2;

    SetCtrlVal(pHandle, PANEL_NUMLedge, Ledge);
    SetCtrlVal(pHandle, PANEL_NUMRedge, Redge);
    SetCtrlVal(pHandle, PANEL_NUMMvalue2, Mvalue);
    SetCtrlVal(pHandle, PANEL_NUMMvalue, Mvalue);
    SetCtrlVal(pHandle, PANEL_NUMumValue, umValue);
    SetCtrlVal(pHandle, PANEL_NUMSetpoint, tVal);
    SetCtrlVal(pHandle, PANEL_NUMTolerance, tTol);
    SetCtrlVal(pHandle, PANEL_NUMAnaMax, anaMax);
    if (anaMin == protocol::kNoAnalogMinimum) anaMin = 1;  // the strip chart sees 1 as well
    SetCtrlVal(pHandle, PANEL_NUMAnaMin, anaMin);

    int step = 0;
    GetCtrlVal(pPopup, POPUP_CheckStep1, &step);
    if (step == 1) SetCtrlVal(pPopup, POPUP_NUMObj1Pixel, Mvalue);
    step = 0;
    GetCtrlVal(pPopup, POPUP_CheckStep2, &step);
    if (step == 1) SetCtrlVal(pPopup, POPUP_NUMObj2Pixel, Mvalue);

    pixE = PixelRangeEnd();
    SetAxisScalingMode(pHandle, PANEL_BARGRAPH, VAL_XAXIS, VAL_MANUAL, 1.0, pixE);
    PlotEdgeLimitCursors(kRedrawCursorHeight);
    DeleteGraphPlot(pHandle, PANEL_BARGRAPH, VAL_ALL_PLOTS, VAL_DELAYED_DRAW);

    if (p < pixB) p = pixB;
    if (p > pixE) p = pixE;
    if (p < 1) p = 1;
    if (p > ccdmaxpixel) p = ccdmaxpixel;
    SetBarCursor(kPositionCursor, p, kRedrawCursorHeight);

    // Red: the parts of the line bounded by the edges found, edges as they
    // came.
    if (edcnt == 1 && mvstart < mvend) {
        RedBar(Ledge, pixE);
    } else if (edcnt == 1) {
        RedBar(1, Ledge);
    } else {
        RedBar(1, Ledge);
        RedBar(Redge, pixE);
    }

    // Green, over the red: the tolerance windows.
    if (eMode == 2) {
        if (edcnt != 0) {
            const int h = tVal / 2, t = tTol / 2;
            int a = p - h - t, b = p - h + t;
            const int c = p + h - t, d = p + h + t;
            LimitWindow(&a, &b);
            GreenBar(a, b);
            GreenBar(c, d);
        }
    } else {
        int a = tVal - tTol, b = tVal + tTol;
        LimitWindow(&a, &b);
        GreenBar(a, b);
    }
}

}  // namespace ravor
