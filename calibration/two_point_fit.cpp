// The two-point procedure: two reference objects of known size, each paired
// with the measured value at the moment it is accepted, and the straight
// line through them. And the pixel-range boxes, which pull the edge window
// along.
#include "calibration/popup.h"
#include "link/com232.h"
#include "live/gui.h"
#include "platform/analysis.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

#include <cmath>

namespace ravor {

namespace {
struct Step {
    int check, accept, otherCheck, otherAccept, size;
    unsigned short *flag;
    int index;
};
const Step kStep1 = {POPUP_CheckStep1, POPUP_ButtonAcceptObject1, POPUP_CheckStep2, POPUP_ButtonAcceptObject2,
                     POPUP_NUMObj1Size, &flagstep1, 0};
const Step kStep2 = {POPUP_CheckStep2, POPUP_ButtonAcceptObject2, POPUP_CheckStep1, POPUP_ButtonAcceptObject1,
                     POPUP_NUMObj2Size, &flagstep2, 1};

void Dim(int control, int dimmed) { SetCtrlAttribute(pPopup, control, ATTR_DIMMED, dimmed); }

// At most one step is selected, and only its accept button can be pressed.
void StepChanged(const Step &step) {
    int checked = 0;
    GetCtrlVal(pPopup, step.check, &checked);
    if (checked) {
        SetCtrlVal(pPopup, step.otherCheck, 0);
        Dim(step.accept, 0);
        Dim(step.otherAccept, 1);
    } else {
        Dim(step.accept, 1);
        Dim(step.otherAccept, 1);
    }
}

// The object takes the latest measured value, however old.
void Accept(const Step &step) {
    *step.flag = 1;
    unsigned short size = 0;
    GetCtrlVal(pPopup, step.size, &size);
    pixel[step.index] = Mvalue;
    umeter[step.index] = size;
    if (flagstep1 == 1 && flagstep2 == 1) Dim(POPUP_ButtonDoFit, 0);
    Dim(step.check, 1);
    Dim(step.accept, 1);
    SetCtrlVal(pPopup, step.check, 0);
}
}  // namespace

bool LineFitsTheSensor(double slope, double intercept) {
    // The words: micrometres per pixel x 128 and micrometres + 10000, each
    // 0 .. 65535.
    return std::isfinite(slope) && std::isfinite(intercept) && slope >= 0.0 &&
           slope < 65536.0 / protocol::kSlopeScale && intercept >= -protocol::kInterceptOffset &&
           intercept <= 65535.0 - protocol::kInterceptOffset;
}

int CC_CheckStep1(int, int, int event, void *, int, int) {
    if (event == EVENT_VAL_CHANGED) StepChanged(kStep1);
    return 0;
}

int CC_CheckStep2(int, int, int event, void *, int, int) {
    if (event == EVENT_VAL_CHANGED) StepChanged(kStep2);
    return 0;
}

int CC_ButtonAcceptObject1(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) Accept(kStep1);
    return 0;
}

int CC_ButtonAcceptObject2(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) Accept(kStep2);
    return 0;
}

// A line that cannot be made (both objects at the same pixel value) or that
// the sensor's words cannot hold is never offered for setting: the status
// box says why and the save button stays dimmed.
int CC_ButtonDoFit(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    double fittedSlope = 0.0, fittedIntercept = 0.0;
    Dim(POPUP_ButtonDoFit, 1);
    if (LinFit(pixel, umeter, 2, nullptr, &fittedSlope, &fittedIntercept, nullptr) != 0) {
        SetStatus("No line: both objects gave the same pixel value!");
        ShowStatus();
        return 0;
    }
    slopeval = fittedSlope;
    interval = fittedIntercept;
    SetCtrlVal(pPopup, POPUP_NUMFitSlope, slopeval);
    SetCtrlVal(pPopup, POPUP_NUMFitIntercept, interval);
    if (!LineFitsTheSensor(slopeval, interval)) {
        SetStatus("Line not usable: slope 0..512 \xB5m/pixel, intercept -10000..55535 \xB5m");
        ShowStatus();
        return 0;
    }
    Dim(POPUP_ButtonSaveCalValues, 0);
    return 0;
}

// Raising the first pixel above the left edge limit pulls that limit up;
// lowering the last pixel below the right one pulls it down. The edge window
// never turns inside out: a first pixel is kept below the right limit, a
// last pixel above the left one (the box shows the value taken).
namespace {
void PixelEndTyped(int panel, int control, EdgeBox box, unsigned short &limit, int limitControl,
                   BarGraphCursor cursor) {
    unsigned short v = 0;
    GetCtrlVal(panel, control, &v);
    const EdgeWindowEdit edit = EditEdgeWindow(box, v, CurrentEdgeWindow());
    if (edit.limited) SetCtrlVal(panel, control, edit.shown);
    if (edit.edgeTakes) {
        limit = edit.shown;
        SetCtrlVal(pHandle, limitControl, edit.shown);
        SetBarCursor(cursor, edit.shown, kTopCursorHeight);
    }
}
}  // namespace

int CC_NEDITPixBeg(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_COMMIT)
        PixelEndTyped(panel, control, EdgeBox::kPixelBegin, eBeg, PANEL_NEDITEdgeLeft, kEdgeLeftCursor);
    return 0;
}

int CC_NEDITPixEnd(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_COMMIT)
        PixelEndTyped(panel, control, EdgeBox::kPixelEnd, eEnd, PANEL_NEDITEdgeRight, kEdgeRightCursor);
    return 0;
}

}  // namespace ravor
