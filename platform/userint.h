// Panels, controls, graphs and the event loop, under the names the program
// uses. A thin layer over Qt Widgets and QCustomPlot: panels come from the
// panel file (see panel_file.h), every control has an integer id that the
// program registers by name, and callbacks are bound by name as well.
#pragma once

#include <cstddef>

// Events a callback receives.
enum {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1,       // the user finished an entry or pressed a button
    EVENT_VAL_CHANGED = 2,  // the user changed a control's value
    EVENT_LEFT_CLICK = 3,   // left mouse button (or space key) pressed on a button
    EVENT_GOT_FOCUS = 8,
    EVENT_LOST_FOCUS = 9,
    EVENT_CLOSE = 11,       // the user asked to close a panel
};

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void *callbackData,
                                int eventData1, int eventData2);
using PanelCallbackPtr = int (*)(int panel, int event, void *callbackData, int eventData1,
                                 int eventData2);

// Control attributes.
enum {
    ATTR_DIMMED = 1,
    ATTR_VISIBLE,
    ATTR_LEFT,
    ATTR_TOP,
    ATTR_WIDTH,
    ATTR_HEIGHT,
    ATTR_FRAME_COLOR,       // decorations: their colour
    ATTR_TEXT_COLOR,
    ATTR_TEXT_BGCOLOR,
    ATTR_TEXT_POINT_SIZE,   // in screen pixels
    ATTR_TEXT_FONT,         // string value; "NIApp" is the application font
    ATTR_POINTS_PER_SCREEN, // strip chart
    ATTR_NUM_TRACES,        // strip chart
    ATTR_SMOOTH_UPDATE,     // strip chart: 1 redraws the whole screen per update
};

// Controls made at run time.
enum { CTRL_TEXT_MSG = 1 };

// Graph axes, scaling and plot styles.
enum { VAL_XAXIS = 0, VAL_LEFT_YAXIS = 1 };
enum { VAL_MANUAL = 0, VAL_AUTOSCALE = 1 };
enum { VAL_THIN_LINE = 0, VAL_THICK_LINE = 1 };
enum { VAL_SOLID = 0, VAL_DASH = 1 };
enum { VAL_IMMEDIATE_DRAW = 1, VAL_DELAYED_DRAW = 2 };
enum { VAL_ALL_PLOTS = -1 };
enum { ATTR_TRACE_COLOR = 1 };

// Errors (all negative).
enum {
    UIE_NoError = 0,
    UIE_BadPanel = -1,
    UIE_BadControl = -2,
    UIE_BadAttribute = -3,
    UIE_BadValue = -4,
    UIE_BadFile = -5,
    UIE_BadType = -6,
};

// Start-up of the run-time (creates the application object). Returns 0, or
// a negative value when the user interface cannot be initialised.
int InitCVIRTE(int argc, char **argv);

// Panels. LoadPanel returns a handle > 0, or a negative error; a relative
// file name is looked up in the program's directory.
int LoadPanel(int parent, const char *fileName, int resource);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);

// Event loop. RunUserInterface dispatches events until a callback calls
// QuitUserInterface; ProcessSystemEvents dispatches pending events and, when
// none are pending, sleeps until the next event comes (at most 5 ms), so
// that waiting loops built on it react at once and cost next to no CPU.
int RunUserInterface();
int QuitUserInterface(int returnCode);
int ProcessSystemEvents();
// The same for a loop that also waits for Timer() to reach a deadline
// `seconds` ahead: with nothing pending it sleeps until the next event or
// the deadline, whichever comes first, not waking every 5 ms meanwhile (on a
// replaced clock, whose seconds are not the steady clock's, at most 5 ms).
int ProcessSystemEventsFor(double seconds);

// Values, in the caller's type; a value set by the program raises no event.
int SetCtrlVal(int panel, int control, unsigned short value);
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, unsigned int value);
int SetCtrlVal(int panel, int control, float value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char *text);  // Windows-1252
int GetCtrlVal(int panel, int control, unsigned short *value);
int GetCtrlVal(int panel, int control, int *value);
int GetCtrlVal(int panel, int control, unsigned int *value);
int GetCtrlVal(int panel, int control, float *value);
int GetCtrlVal(int panel, int control, double *value);
int GetCtrlVal(int panel, int control, char *text, std::size_t size);  // Windows-1252

int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, const char *value);
int GetCtrlAttribute(int panel, int control, int attribute, int *value);

int NewCtrl(int panel, int style, const char *label, int top, int left);
int ReplaceTextBoxLine(int panel, int control, int line, const char *text);
int GetTextBoxLine(int panel, int control, int line, char *text, std::size_t size);
int DisplayImageFile(int panel, int control, const char *fileName);

// Graphs. Plots return a handle > 0; cursors are numbered from 1.
int PlotXY(int panel, int control, const double *x, const unsigned short *y, int n,
           int plotStyle, int lineStyle, int color);
int PlotXY(int panel, int control, const double *x, const double *y, int n, int plotStyle,
           int lineStyle, int color);
int PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2,
                  int color, int fillColor);
int DeleteGraphPlot(int panel, int control, int plotHandle, int refresh);
int SetGraphCursor(int panel, int control, int cursor, double x, double y);
int GetGraphCursor(int panel, int control, int cursor, double *x, double *y);
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
int GetAxisScalingMode(int panel, int control, int axis, int *mode, double *min, double *max);

// Strip chart: values holds count values, the points of every trace
// interleaved in trace order (trace 1, trace 2, ..., trace 1, ...); each
// point is appended to the chart's history.
int PlotStripChart(int panel, int control, const double *values, int count);
int SetTraceAttribute(int panel, int control, int trace, int attribute, int value);
