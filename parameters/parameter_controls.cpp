/*
 * Ties parameter words to their controls in one table, which the panel code walks in both
 * directions: reading controls into variables, and checking variables before showing them. A row's
 * range rule is data that CheckRange interprets, with the pixel count filled in at the call
 * because it depends on the sensor.
 */
#include "parameters/parameter_controls.h"

#include "panels/panel_ids.h"
#include "panels/status_box.h"

namespace ravor {

using namespace protocol;

// The replacement need not be the limit: a power of 1200 becomes 500, while 1000 stays. A rule
// with two numbers has no lower check, so an edge begin of 0 passes.
const ParameterControl kParameterControls[kDataWords] = {
    {kPower, false, PANEL_NUMPower, Conversion::kNone, {1000, 500}, 0},
    {kRs232Mode, false, PANEL_NUMRs232Mode, Conversion::kNone, {1, 0}, 0},
    {kVideoThreshold, false, PANEL_NUMVideoThreshold, Conversion::kNone, {950, 950, 50, 50}, 0},
    {kAnalogMode, false, PANEL_NUMAnaMode, Conversion::kNone, {5, 0}, 0},
    {kPolarity, false, PANEL_NUMPolarity, Conversion::kNone, {1, 1}, 0},
    {kEvalMode, false, PANEL_NUMEvalMode, Conversion::kNone, {3, 4}, 0},  // 4, not 3
    {kEdgeBegin, false, PANEL_NEDITEdgeLeft, Conversion::kNone, {kPixelCount, 1}, 0},
    {kEdgeEnd, false, PANEL_NEDITEdgeRight, Conversion::kNone, {kPixelCount, kPixelCount, 1, 1}, 0},
    {kSetpoint, false, PANEL_NEDITTeach, Conversion::kNone, {1024, 512}, PANEL_NUMSetpoint},
    {kTolerance, false, PANEL_NEDITTolerance, Conversion::kNone, {512, 128}, PANEL_NUMTolerance},
    {kGain, true, POPUP_NUMGain, Conversion::kNone, {1, 0}, 0},
    {kEvalHardware, false, PANEL_NUMEvalHardware, Conversion::kNone, {3, 3}, 0},
    {kSlope, true, POPUP_NUMSlope, Conversion::kSlope, {64000, 64000}, 0},
    {kIntersect, true, POPUP_NUMIntersect, Conversion::kIntercept, {20000, 20000}, 0},
    {kPixelBegin, true, POPUP_NEDITPixBeg, Conversion::kNone, {kPixelCount, 1}, 0},
    {kPixelEnd, true, POPUP_NEDITPixEnd, Conversion::kNone, {kPixelCount, kPixelCount}, 0},
};

int PanelOf(const ParameterControl &row) { return row.popup ? pPopup : pHandle; }

// The second check sees the result of the first. For the edge end with 2048 pixels, 3000 becomes
// 2048 and 0 becomes 1; with a pixel count of 0, a value of 5 becomes 0 and then 1.
unsigned short CheckRange(const RangeRule &rule, unsigned short value, unsigned short pixelCount) {
    // Compares as int, so the marker -1 stays distinct from the table's real bounds, none of which
    // is negative.
    const auto bound = [pixelCount](int b) { return b == kPixelCount ? int{pixelCount} : b; };
    if (value > bound(rule.above)) value = static_cast<unsigned short>(bound(rule.aboveValue));
    if (value < bound(rule.below)) value = static_cast<unsigned short>(bound(rule.belowValue));
    return value;
}

}  // namespace ravor
