// The live display: the run frame and the live variables, the run loop, the
// bar graph with its readouts, the strip chart and the video graph.
#pragma once

#include "link/frame.h"
#include "link/request_exchange.h"
#include "link/step_outcome.h"
#include "link/protocol.h"
#include "link/video_blocks.h"

#include <functional>

namespace ravor {

inline int stop_flag = 1;  // 1: no live loop shall run

// Live variables: the words of the last run frame. tVal and tTol (words 5
// and 6) are the parameter variables of the same names (link/frame.h).
inline unsigned short Ledge, Redge, Mvalue;
inline unsigned int umValue;  // words 4 (bits 16-31) and 3 (bits 0-15)
inline unsigned short edcnt, mvstart, mvend, pixdelta, anaMax, anaMin, in0;

// Words of a run frame that each live loop takes over.
constexpr int kRunLoopWords = protocol::kRunFrameWords;  // all of them
constexpr int kVideoLoopWords = protocol::kInput0;       // all before in0, which stays

// Copies words 0 to count - 1 of pp into the live variables (count is cut
// to 0..kRunLoopWords; the words after the run frame's are never taken).
void CopyRunFrame(int count);
// The live variable a run-frame word went to; umValue for either half of
// the micrometre value.
unsigned LiveValue(protocol::RunFrameWord word);

// Strip-chart history: the last 100 samples of the five traces, oldest
// first, the five values of a sample together.
constexpr int kStripSamples = 100;
constexpr int kStripTraces = 5;
// The traces, in the order of a sample's values, and what each shows.
enum StripTrace { kTraceUpper, kTraceLower, kTraceSetpoint, kTraceMeasured, kTraceAnalog };
inline constexpr const char *kStripTraceNames[kStripTraces] = {
    "upper tolerance line", "lower tolerance line", "setpoint", "measured value", "analog value"};
inline double arrayNORM[kStripSamples * kStripTraces];

// The video line: samples, their pixel positions (xSArray on the CCD type
// 103) and the threshold line.
constexpr int kVideoSamples = protocol::kVideoSamples;
inline unsigned short adcbuf[kVideoSamples];
inline double xArray[kVideoSamples];
inline double xSArray[kVideoSamples];
inline unsigned short thdArray[kVideoSamples];

// xArray from the sensor's pixel count (ccdmaxpixel, one a CCD has): the
// pixels a sample stands for apart; and xSArray on the 1280-pixel line.
void FillVideoPositions();
// The positions the video curve is drawn against.
const double *VideoPositions();
// xSArray from xArray, moved by pixB / 5 samples with zeros in front (the
// CCD type 103, whose pixel range starts at pixB); a move of 256 or more
// leaves a plain copy.
void RefreshShiftedPositions();

// Run frames one after another, each handed to frameTaken once copied into
// the live variables (and recorded), until stop_flag is set (kStopped) or an
// answer does not come in time (kTimedOut, after "Timeout RS232-Line!").
// "Line Ok!" once the first request is out. The line is quiet and flushed
// when it returns.
ExchangeOutcome RunFrames(const std::function<void()> &frameTaken, ShowText show);
// The run frame in the live variables counted in the statistics and drawn
// on the bar graph and the strip chart: the run loop's and a playback's.
void ShowRunFrame();
// Run loop: RunFrames drawn on the bar graph and the strip chart.
void PushRUN();
// True while a live loop runs, also in the moment between Stop and the loop
// noticing it, when stop_flag is 1 already.
bool LiveLoopRunning();
// Counts a live loop (run or video) for as long as it lives.
class LiveLoopScope {
public:
    LiveLoopScope();
    ~LiveLoopScope();
    LiveLoopScope(const LiveLoopScope &) = delete;
    LiveLoopScope &operator=(const LiveLoopScope &) = delete;
};
// One live loop at a time, none while a request waits for its answer
// (Stop may have undimmed Run and Video before a loop has ended, so the
// flag alone does not tell), and none while a recording plays.
bool LiveLoopMayStart();
// A live loop's start: its view shown, the other hidden, the locked
// controls dimmed, and the parameter target RAM.
void ShowLiveView(int shown, int hidden);
int CC_BTNRun(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_BTNStop(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Dims (1) or undims (0) the controls that could start a second live loop
// or an exchange of their own: Run, Video and Get.
void DimLockedControls(int dimmed);

// Bar graph with cursors, bars and readouts, from the live variables.
void PlotVIDEOBarGraph();
// The bar graph's cursors: the measured position and the edge limits.
enum BarGraphCursor { kPositionCursor = 1, kEdgeLeftCursor = 2, kEdgeRightCursor = 3 };
// A cursor stands at the height of whatever moved it last, and there are two:
// a redraw of the bar graph or of the parameter panel puts the cursors it
// moves at three quarters of the graph; start-up, the edge-limit numerics and
// the pixel-range boxes put them at its top. A pixel-range box that leaves
// the edge limit alone leaves its cursor as it stood.
constexpr double kRedrawCursorHeight = 0.75;
constexpr double kTopCursorHeight = 1.0;
void SetBarCursor(BarGraphCursor cursor, double x, double height);
// The edge-limit cursors at eBeg and eEnd, at the given height.
void PlotEdgeLimitCursors(double height);
// The tolerance band tVal - tTol .. tVal + tTol along the bar graph's
// bottom, added to what the graph holds (it may begin left of 0).
void PlotToleranceBand();

// The edge window eBeg .. eEnd and the pixel range pixB .. pixE, and what
// a value typed into one of their four boxes becomes: the edge limits stay
// within the pixel range, the pixel range's ends stay outside the edge
// window's other end, and a pixel end moved into the window pulls that
// edge limit along. Nothing wraps past 0 or 65535.
struct EdgeWindow {
    unsigned short eBeg, eEnd, pixB, pixE;
};
EdgeWindow CurrentEdgeWindow();
enum class EdgeBox { kEdgeLeft, kEdgeRight, kPixelBegin, kPixelEnd };
struct EdgeWindowEdit {
    unsigned short shown;  // the value the box keeps
    bool limited;          // a limit applied (the value may still read as typed)
    bool edgeTakes;        // the edge limit on this box's side (eBeg for the left
                           // and the pixel begin, eEnd for the others) takes `shown`
};
EdgeWindowEdit EditEdgeWindow(EdgeBox box, unsigned short typed, const EdgeWindow &now);
// One new sample on the strip chart, from the live variables.
void PlotRAWGraph();

// Video loop: run frame, video line and redraw, pass after pass, until
// Stop or a time-out; and the edge-limit numerics, kept within the pixel
// range.
int CC_BTNVideo(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_NEDITEdgeLeft(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_NEDITEdgeRight(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// A video block's outcome in the status box, as the video loop shows it.
void ShowBlockOutcome(const BlockOutcome &block);

// Video graph: the curve and the threshold line.
void PlotVIDEOCurve(const unsigned short *samples, const double *positions);
int CC_NUMVideoThreshold(int panel, int control, int event, void *callbackData, int eventData1,
                         int eventData2);

}  // namespace ravor
