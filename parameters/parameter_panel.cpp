// The bridge between the parameter variables and the controls that show
// them.
#include "link/com232.h"
#include "live/gui.h"
#include "parameters/parameter_controls.h"
#include "parameters/parameters.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

namespace ravor {

namespace {
constexpr int kGrey = 0xA0A0A0;
constexpr unsigned short kRestrictedFallbackEnd = 1024;
}  // namespace

// Overwrites the variables with what the controls hold, without a range check, so an out-of-range
// entry stays as typed until SetPanelValues runs.
void GetPanelValues() {
    for (const ParameterControl &row : kParameterControls) {
        unsigned short &variable = ParameterVariable(row.word);
        if (row.conversion == Conversion::kNone) {
            // The pointer's type has to fit the control: unsigned 16-bit here, float for the two
            // converted rows below.
            GetCtrlVal(PanelOf(row), row.control, &variable);
            continue;
        }
        float shown = 0.0f;
        GetCtrlVal(PanelOf(row), row.control, &shown);
        variable = row.conversion == Conversion::kSlope ? protocol::SlopeWord(shown) : protocol::InterceptWord(shown);
    }
    // Waits for the end of the loop, when every row's variable holds the panel's value.
    if (UsersPixelRange(ccdtype)) RefreshShiftedPositions();
}

// Checks and shows in two passes, so that no control is written before all the variables are
// within their rules. The corrected value replaces the variable itself: an evaluation mode of 7 is
// stored and shown as 4.
void SetPanelValues() {
    for (const ParameterControl &row : kParameterControls) {
        unsigned short &variable = ParameterVariable(row.word);
        variable = CheckRange(row.range, variable, ccdmaxpixel);
    }
    for (const ParameterControl &row : kParameterControls) {
        const unsigned short variable = ParameterVariable(row.word);
        switch (row.conversion) {
            case Conversion::kNone: SetCtrlVal(PanelOf(row), row.control, variable); break;
            case Conversion::kSlope:
                // The cast matches the float box; the variable keeps the 16-bit word, and only the
                // display is in converted units.
                SetCtrlVal(PanelOf(row), row.control, static_cast<float>(protocol::SlopeOf(variable)));
                break;
            case Conversion::kIntercept:
                SetCtrlVal(PanelOf(row), row.control, static_cast<float>(protocol::InterceptOf(variable)));
                break;
        }
        // Readouts get the checked word unconverted and sit on the main panel, whichever panel the
        // row's own control is on.
        if (row.readout) SetCtrlVal(pHandle, row.readout, variable);
    }

    for (unsigned short &t : thdArray) t = vThd;
    if (UsersPixelRange(ccdtype)) RefreshShiftedPositions();
    PlotVIDEOCurve(adcbuf, VideoPositions());
    // The pixel end's rule has no lower bound, so a 0 gets this far. Replacing it only after the
    // controls are written is what leaves the 0 in the box, and the next GetPanelValues reads that
    // 0 back.
    if (UsersPixelRange(ccdtype) && pixE == 0) pixE = kRestrictedFallbackEnd;  // the box keeps showing 0
    SetAxisScalingMode(pHandle, PANEL_BARGRAPH, VAL_XAXIS, VAL_MANUAL, 1.0, PixelRangeEnd());

    PlotEdgeLimitCursors(kRedrawCursorHeight);
    // Added to what the graph holds; the bar-graph view clears it when it
    // redraws.
    PlotRectangle(pHandle, PANEL_BARGRAPH, 0.0, 0.0, ccdmaxpixel, 1.0, kGrey, kGrey);
    PlotToleranceBand();
}

}  // namespace ravor
