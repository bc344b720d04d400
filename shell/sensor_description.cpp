/*
 * Shows on the two panels what is known about the connected sensor and passes hardware and
 * firmware results to the status display. A hardware result of 1 leads through
 * ShowSensorDescription, which sets the video axis and then applies the CCD's and the board's
 * settings. These read the shared ccdtype, ccdresolution and pcbtype, which must be set
 * beforehand.
 */
#include "shell/sensor_description.h"

#include "link/frame.h"
#include "live/gui.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"
#include "platform/userint.h"

namespace ravor {

namespace {
// The main-panel controls a board has or lacks, enabled or dimmed together
// with the gain control.
constexpr int kBoardControls[] = {PANEL_NUMAnaMode, PANEL_AnaOutput, PANEL_NUMAnaMin, PANEL_NUMAnaMax};

void ShowCcd(const CcdDescription &ccd) {
    // A null line leaves the text already in the box.
    if (ccd.line0) ReplaceTextBoxLine(pPopup, POPUP_HWTEXT, 0, ccd.line0);
    if (ccd.line1) ReplaceTextBoxLine(pPopup, POPUP_HWTEXT, 1, ccd.line1);
    switch (ccd.gain) {
        case Gain::kUnchanged: break;
        case Gain::kEnabled: SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_DIMMED, 0); break;
        case Gain::kDimmed: SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_DIMMED, 1); break;
        case Gain::kHidden: SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_VISIBLE, 0); break;
    }
    if (ccd.stripAxisToPixels)
        SetAxisScalingMode(pHandle, PANEL_STRIPCHART, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ccdmaxpixel);
    if (ccd.pixelRangeBoxes) {
        SetCtrlAttribute(pPopup, POPUP_NEDITPixBeg, ATTR_VISIBLE, 1);
        SetCtrlAttribute(pPopup, POPUP_NEDITPixEnd, ATTR_VISIBLE, 1);
    }
}

void ShowBoard() {
    // Other board types leave the controls as they are.
    if (pcbtype != kFullBoard && pcbtype != kBareBoard) return;
    const int dimmed = pcbtype == kBareBoard ? 1 : 0;
    SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_DIMMED, dimmed);
    for (int control : kBoardControls) SetCtrlAttribute(pHandle, control, ATTR_DIMMED, dimmed);
    // Dimmed for both board types, unlike the controls above.
    SetCtrlAttribute(pHandle, PANEL_NUMRs232Mode, ATTR_DIMMED, 1);
}
}  // namespace

void ShowSensorDescription(const HardwareOutcome &hardware) {
    SetAxisScalingMode(pHandle, PANEL_VIDEOGRAPH, VAL_XAXIS, VAL_MANUAL, 1.0, hardware.reportedPixels);
    FillVideoPositions();
    ShowCcd(DescribeCcd(ccdtype, ccdresolution));
    // Runs after ShowCcd because both set the gain control's dimming: on a bare board, a gain
    // enabled by the CCD ends up dimmed.
    ShowBoard();
}

int TakeHardwareOutcome(const HardwareOutcome &hardware) {
    SetStatusIf(hardware.status);
    // Other results change only the status and leave the panels' description alone.
    if (hardware.result == 1) ShowSensorDescription(hardware);
    return hardware.result;
}

int ShowFirmwareOutcome(const FirmwareOutcome &firmware) {
    SetStatusIf(firmware.Status());
    ShowStatus();
    return firmware.waiting;
}

}  // namespace ravor
