// Calibration mode in the sensor: command 12 with a sub-code in data word 0;
// the answer's words 0 and 1 are the sensor's slope and intercept words.
#include "calibration/popup.h"
#include "link/com232.h"
#include "live/gui.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

#include <functional>

namespace ravor {

namespace {
enum SubCode : unsigned short {
    kDiscard = protocol::kCalibrationOff,
    kActivate = protocol::kCalibrationOn,
    kSave = protocol::kCalibrationSetLine,
};
constexpr int kCalibrationEvalMode = 2;  // the width: what two objects of known size give

// One calibration exchange. Words 1 and 2 carry the line only for kSave;
// the other words are pp as it stands. Refused while another request waits
// for its answer (a Get, or a video block being read): then nothing of the
// command happens, `begun` included.
ExchangeOutcome CalibrationExchange(SubCode code, const std::function<void()> &begun = {}) {
    const bool written = WriteCommandRequest(protocol::kCalibration, [&] {
        if (begun) begun();
        pp[0] = code;
        if (code == kSave) {
            pp[1] = slope;
            pp[2] = intersect;
        }
    });
    if (!written) {
        ShowStatusText("Line busy - calibration command not sent!");
        return kRefused;
    }
    ShowStatusText("Reset Max/Min values...");  // the sensor's own word for this wait
    const ExchangeOutcome outcome = AwaitAnswerFrame({TIMEOUT, AnswerRule::kLastPassCounts});
    if (outcome == kAnswered) {
        slope = pp[0];
        intersect = pp[1];
    }
    return outcome;
}

void ShowSensorLine() {
    SetCtrlVal(pPopup, POPUP_NUMSlope, static_cast<float>(protocol::SlopeOf(slope)));
    SetCtrlVal(pPopup, POPUP_NUMIntersect, static_cast<float>(protocol::InterceptOf(intersect)));
}

void Say(const char *text) {
    SetStatus(text);
    ShowStatus();
}
}  // namespace

void ResetProcedure() {
    for (int control : {POPUP_ButtonAcceptObject1, POPUP_ButtonAcceptObject2, POPUP_CheckStep1, POPUP_CheckStep2,
                        POPUP_ButtonDoFit, POPUP_ButtonSaveCalValues})
        SetCtrlAttribute(pPopup, control, ATTR_DIMMED, 1);
    SetCtrlVal(pPopup, POPUP_CheckStep1, 0);
    SetCtrlVal(pPopup, POPUP_CheckStep2, 0);
    flagstep1 = flagstep2 = 0;
}

int CC_ActivateCalibration(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    switch (CalibrationExchange(kActivate)) {
        case kTimedOut: Say("Timeout-RS-232..."); return 0;
        case kAnswered: break;
        default: return 0;  // refused or superseded
    }
    Say("Calibration activated!");
    ShowSensorLine();
    oldMode = eMode;
    SetCtrlVal(pHandle, PANEL_NUMEvalMode, kCalibrationEvalMode);  // eMode itself keeps its value
    ProcessSystemEvents();
    SetCtrlAttribute(pPopup, POPUP_CheckStep1, ATTR_DIMMED, 0);
    SetCtrlAttribute(pPopup, POPUP_CheckStep2, ATTR_DIMMED, 0);
    // The live pixel values the objects take come from the run loop; this
    // callback returns only when that loop ends.
    if (LiveLoopMayStart()) PushRUN();
    return 0;
}

int CC_DiscardCalibration(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Refused whole: the loop and calibration mode go on. Otherwise a
    // running live loop ends once this callback has returned.
    switch (CalibrationExchange(kDiscard, [] { stop_flag = 1; })) {
        case kAnswered:
            Say("Calibration stopped successfully!");
            ShowSensorLine();
            eMode = oldMode;
            SetCtrlVal(pHandle, PANEL_NUMEvalMode, eMode);
            ProcessSystemEvents();
            break;
        case kTimedOut: Say("Timeout-RS-232..."); break;
        default: return 0;  // refused or superseded: calibration mode goes on
    }
    ResetProcedure();
    HidePanel(pPopup);
    SetCtrlVal(pHandle, PANEL_TOGGBTN_ParaII, 0);
    return 0;
}

int CC_ButtonSaveCalValues(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Never sent when it does not fit the words: a wrapped word would set
    // another line than the one shown.
    if (!LineFitsTheSensor(slopeval, interval)) {
        Say("Line not set: it does not fit the sensor's calibration words!");
        SetCtrlAttribute(pPopup, POPUP_ButtonSaveCalValues, ATTR_DIMMED, 1);
        return 0;
    }
    // Refused before the words change: they are parameter words.
    switch (CalibrationExchange(kSave, [] {
        slope = protocol::SlopeWord(slopeval);
        intersect = protocol::InterceptWord(interval);
    })) {
        case kAnswered:
            Say("New Calibration values in activated in RAM!");
            ShowSensorLine();
            eMode = oldMode;
            SetCtrlVal(pHandle, PANEL_NUMEvalMode, kCalibrationEvalMode);  // not the restored mode
            ResetProcedure();
            break;
        case kTimedOut: Say("Timeout-RS-232..."); break;
        default: return 0;  // refused or superseded
    }
    SetCtrlAttribute(pPopup, POPUP_ButtonSaveCalValues, ATTR_DIMMED, 1);
    ProcessSystemEvents();
    return 0;
}

}  // namespace ravor
