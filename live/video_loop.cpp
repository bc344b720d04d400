// The video loop: each pass asks for a run frame, reads the CCD video line
// in data blocks and redraws the bar graph and the video curve, until Stop
// or a time-out. And the edge-limit numerics.
#include "link/com232.h"
#include "live/gui.h"
#include "live/live_statistics.h"
#include "live/record.h"
#include "panels/target.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

namespace ravor {

namespace {
// The line in four 64-sample blocks (the last one flagged) or at once, as
// the board sends it. Stops early when the port changes.
void ReadVideoLine(unsigned port) {
    if (protocol::VideoInBlocksOf64(pcbtype)) {
        constexpr int kBlock = protocol::kVideoBlockSamples;
        for (int start = 0; start < kVideoSamples && PortChanges() == port; start += kBlock)
            ShowBlockOutcome(ReadData64(start, start + kBlock == kVideoSamples ? 1 : 0, adcbuf, ShowStatusText));
    } else {
        ShowBlockOutcome(ReadData256(adcbuf, ShowStatusText));
    }
}

void PushVIDEO() {
    const LiveLoopScope scope;
    ShowLiveView(PANEL_VIDEOGRAPH, PANEL_STRIPCHART);
    ResetLiveStatistics(StatisticsStart::kVideo);
    SetAxisScalingMode(pHandle, PANEL_VIDEOGRAPH, VAL_XAXIS, VAL_MANUAL, 1.0, PixelRangeEnd());
    stop_flag = 0;
    const unsigned port = PortChanges();

    do {
        // The request carries pp as it stands: the last frame received or sent.
        WriteRequest(protocol::kRunFrame);
        const ExchangeOutcome frame = AwaitAnswerFrame({TIMEOUT, AnswerRule::kLimitPassed});
        if (frame == kSuperseded || PortChanges() != port) break;  // a port change or the panel closed
        if (frame == kTimedOut) {
            ShowStatusText("Timeout RS232-Line!");
            stop_flag = 1;  // this pass still reads and draws the line
        } else {
            // After a time-out the live values stay those of the frame
            // before: pp may hold what this loop's request carried instead.
            CopyRunFrame(kVideoLoopWords);
            RecordRunFrame();
            CountRunFrame();
        }

        {
            const PolledAnswers polled(2 * protocol::VideoBlockSamples(pcbtype));
            FlushQueues();
            ReadVideoLine(port);
        }
        if (PortChanges() != port) break;

        PlotVIDEOBarGraph();
        PlotVIDEOCurve(adcbuf, VideoPositions());
        ProcessSystemEvents();  // Stop, and other controls, between passes
    } while (stop_flag == 0);

    DimLockedControls(0);
    FlushQueues();
    rx_flag = 0;
}
}  // namespace

void ShowBlockOutcome(const BlockOutcome &block) {
    if (block.superseded) return;
    SetStatusIf(block.status);
    ShowStatus();
}

int CC_BTNVideo(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT && LiveLoopMayStart()) PushVIDEO();
    return 0;
}

// The edge limits stay within the pixel range (EditEdgeWindow). A value
// that needed no limiting reaches eBeg or eEnd only when the panel is read.
namespace {
void EdgeLimitTyped(int panel, int control, EdgeBox box, unsigned short &limit, BarGraphCursor cursor) {
    unsigned short v = 0;
    GetCtrlVal(panel, control, &v);
    const EdgeWindowEdit edit = EditEdgeWindow(box, v, CurrentEdgeWindow());
    if (edit.edgeTakes) limit = edit.shown;
    SetCtrlVal(panel, control, edit.shown);
    SetBarCursor(cursor, edit.shown, kTopCursorHeight);
}
}  // namespace

int CC_NEDITEdgeLeft(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_COMMIT) EdgeLimitTyped(panel, control, EdgeBox::kEdgeLeft, eBeg, kEdgeLeftCursor);
    return 0;
}

int CC_NEDITEdgeRight(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_COMMIT) EdgeLimitTyped(panel, control, EdgeBox::kEdgeRight, eEnd, kEdgeRightCursor);
    return 0;
}

}  // namespace ravor
