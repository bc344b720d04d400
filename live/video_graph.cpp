// The video graph: the video line of the CCD and the video threshold.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/analysis.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

namespace ravor {

namespace {
constexpr int kCurveColor = 0xFF0000;
constexpr int kThresholdColor = 0x008000;
}  // namespace

void FillVideoPositions() {
    const int step = PixelsPerSample(ccdmaxpixel);
    for (int i = 0; i < kVideoSamples; ++i) xArray[i] = static_cast<double>(step) * i;
    // By the pixel count, not the CCD type: a line of kRestrictedCcd's
    // pixels gets its shifted positions whatever its type.
    if (ccdmaxpixel == kRestrictedCcdPixels) RefreshShiftedPositions();
}

const double *VideoPositions() { return UsersPixelRange(ccdtype) ? xSArray : xArray; }

void RefreshShiftedPositions() { Shift(xArray, kVideoSamples, pixB / 5, xSArray); }

void PlotVIDEOCurve(const unsigned short *samples, const double *positions) {
    if (!samples || !positions) return;
    SetAxisScalingMode(pHandle, PANEL_VIDEOGRAPH, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 1023.0);
    DeleteGraphPlot(pHandle, PANEL_VIDEOGRAPH, VAL_ALL_PLOTS, VAL_DELAYED_DRAW);
    PlotXY(pHandle, PANEL_VIDEOGRAPH, positions, samples, kVideoSamples, VAL_THICK_LINE, VAL_SOLID, kCurveColor);
    PlotXY(pHandle, PANEL_VIDEOGRAPH, positions, thdArray, kVideoSamples, VAL_THICK_LINE, VAL_SOLID,
           kThresholdColor);
}

int CC_NUMVideoThreshold(int panel, int control, int event, void *, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    unsigned short threshold = 0;
    GetCtrlVal(panel, control, &threshold);
    for (unsigned short &t : thdArray) t = threshold;  // vThd itself waits for the panel read
    PlotVIDEOCurve(adcbuf, VideoPositions());
    return 0;
}

}  // namespace ravor
