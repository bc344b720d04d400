// Teach a new setpoint, reset the analog output's max/min, and the setpoint
// and tolerance boxes mirrored into their readouts.
#include "link/com232.h"
#include "parameters/parameters.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

namespace ravor {

namespace {
constexpr double kTeachWait = 1.5;  // the teach wait's own fixed limit, not TIMEOUT
}  // namespace

// Both requests carry pp as it stands: the last answer or the last frame
// prepared; a reset's words that are all 0 would ask for the video line
// instead (512 bytes, no frame), so they get the reset mark. Neither uses
// its answer's words.
int CC_ButtonTeach(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT || !WriteCommandRequest(protocol::kTeach)) return 0;
    ShowStatusText("New setpoint value teached!");
    // Without an answer the text stays; with one, the RAM set shows the
    // setpoint the sensor now holds.
    if (AwaitAnswerFrame({kTeachWait, AnswerRule::kLimitReached}) == kAnswered) PushGET(RAM);
    return 0;
}

int CC_ButtonReset(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT || !WriteCommandRequest(protocol::kVideo256OrReset, [] { protocol::MakeAnalogReset(pp); }))
        return 0;
    ShowStatusText("Reset Max/Min values...");
    switch (AwaitAnswerFrame({TIMEOUT, AnswerRule::kLimitReached})) {
        case kAnswered: SetStatus("Reset of analog-output Max/Min OK!"); break;
        case kTimedOut: SetStatus("Timeout-RS-232..."); break;
        default: return 0;  // superseded
    }
    ShowStatus();
    return 0;
}

// The readouts follow the boxes; tVal and tTol wait for the next Send.
int CC_NEDITTeach(int panel, int control, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    unsigned short setpoint = 0;
    GetCtrlVal(panel, control, &setpoint);
    SetCtrlVal(pHandle, PANEL_NUMSetpoint, setpoint);
    return 0;
}

int CC_NEDITTolerance(int panel, int control, int event, void *, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    unsigned short tolerance = 0;
    GetCtrlVal(panel, control, &tolerance);
    SetCtrlVal(pHandle, PANEL_NUMTolerance, tolerance);
    return 0;
}

}  // namespace ravor
