// The run loop: one run frame after another, each drawn on the bar graph
// and the strip chart, until Stop or a time-out.
#include "link/com232.h"
#include "live/gui.h"
#include "live/live_statistics.h"
#include "live/playback.h"
#include "live/record.h"
#include "panels/target.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

namespace ravor {

namespace {
int liveLoops = 0;  // live loops under way, nested ones included

// The request carries the parameter set, tVal and tTol as last received.
void RequestRunFrame() {
    CopyVarsToPP();
    WriteRequest(protocol::kRunFrame);
}
}  // namespace

void DimLockedControls(int dimmed) {
    SetCtrlAttribute(pHandle, PANEL_BTNRun, ATTR_DIMMED, dimmed);
    SetCtrlAttribute(pHandle, PANEL_BTNVideo, ATTR_DIMMED, dimmed);
    SetCtrlAttribute(pHandle, PANEL_BTNGet, ATTR_DIMMED, dimmed);
}

bool LiveLoopRunning() { return liveLoops > 0; }

LiveLoopScope::LiveLoopScope() { ++liveLoops; }
LiveLoopScope::~LiveLoopScope() { --liveLoops; }

bool LiveLoopMayStart() { return stop_flag == 1 && !LiveLoopRunning() && !ExchangeWaiting() && !PlaybackActive(); }

void ShowLiveView(int shown, int hidden) {
    SetCtrlAttribute(pHandle, hidden, ATTR_VISIBLE, 0);
    SetCtrlAttribute(pHandle, shown, ATTR_VISIBLE, 1);
    DimLockedControls(1);
    SelectTarget(RAM);  // from now on the parameter target shown is the sensor's RAM
}

ExchangeOutcome RunFrames(const std::function<void()> &frameTaken, ShowText show) {
    // Cleared before the first request: a Stop while it waits for the line
    // (a stray answer settling) is kept.
    stop_flag = 0;
    RequestRunFrame();
    if (nBytesW == protocol::kFrameBytes) Show(show, "Line Ok!");
    graphrefresh = 0;

    ExchangeOutcome end = kStopped;
    while (stop_flag == 0) {
        // Stop and the other controls run inside the wait.
        const ExchangeOutcome outcome = AwaitAnswerFrame({TIMEOUT, AnswerRule::kLastPassCounts, &stop_flag});
        if (outcome == kTimedOut) {
            Show(show, "Timeout RS232-Line!");
            stop_flag = 1;
            end = kTimedOut;
            break;
        }
        if (outcome == kStopped || stop_flag != 0) break;
        // A frame has come: take it first, then ask for the next one.
        // Superseded: a request of its own ran inside the wait (teach,
        // reset); what came in was its answer, not a run frame.
        if (outcome == kAnswered) {
            CopyRunFrame(kRunLoopWords);
            RecordRunFrame();
            if (frameTaken) frameTaken();
        }
        graphrefresh = 0;
        RequestRunFrame();
    }

    // An answer still under way comes in whole and is thrown away.
    LetEarlierAnswerIn();
    rx_flag = 0;
    FlushQueues();
    graphrefresh = 0;
    return end;
}

void ShowRunFrame() {
    CountRunFrame();
    PlotVIDEOBarGraph();
    PlotRAWGraph();
}

void PushRUN() {
    const LiveLoopScope scope;
    ShowLiveView(PANEL_STRIPCHART, PANEL_VIDEOGRAPH);
    ResetLiveStatistics(StatisticsStart::kRun);
    RunFrames(ShowRunFrame, ShowStatusText);
    DimLockedControls(0);
}

int CC_BTNRun(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (LiveLoopMayStart()) PushRUN();
    return 0;
}

int CC_BTNStop(int, int, int event, void *, int, int) {
    if (event != EVENT_LEFT_CLICK) return 0;
    stop_flag = 1;
    DimLockedControls(0);
    StopPlayback();  // then the controls as they were before it
    return 0;
}

}  // namespace ravor
