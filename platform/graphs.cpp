// Graph and strip-chart functions over the two plot widgets.
#include "platform/graph_view.h"
#include "platform/panel_model.h"
#include "platform/userint.h"

#include <vector>

namespace {
// Sets *error on every call, so callers need not clear it. The panel is looked up again only when
// the control was not found, to tell a bad panel from a bad control; a control without a graph
// gives UIE_BadType. The result is null exactly when *error is not 0, which is why callers test
// only the pointer.
GraphView *Graph(int panel, int control, int *error) {
    Control *c = FindControl(panel, control);
    *error = !c ? (FindPanel(panel) ? UIE_BadControl : UIE_BadPanel) : (c->graph ? 0 : UIE_BadType);
    return c ? c->graph : nullptr;
}
// Same contract as Graph, for strip charts: null goes with a nonzero *error.
StripChartView *Strip(int panel, int control, int *error) {
    Control *c = FindControl(panel, control);
    *error = !c ? (FindPanel(panel) ? UIE_BadControl : UIE_BadPanel) : (c->strip ? 0 : UIE_BadType);
    return c ? c->strip : nullptr;
}
}  // namespace

int PlotXY(int panel, int control, const double *x, const unsigned short *y, int n, int plotStyle,
           int lineStyle, int color) {
    int error = 0;
    GraphView *g = Graph(panel, control, &error);
    if (!g) return error;
    // Must come before the copy below, which reads the range y to y + n.
    if (!y || n < 0) return UIE_BadValue;
    // Few points (one video line); widening them here keeps one plot path.
    std::vector<double> values(y, y + n);
    return g->plotXY(x, values.data(), n, plotStyle == VAL_THICK_LINE, lineStyle == VAL_DASH, color);
}

// Points that are already doubles go to the widget without a copy.
int PlotXY(int panel, int control, const double *x, const double *y, int n, int plotStyle,
           int lineStyle, int color) {
    int error = 0;
    GraphView *g = Graph(panel, control, &error);
    if (!g) return error;
    return g->plotXY(x, y, n, plotStyle == VAL_THICK_LINE, lineStyle == VAL_DASH, color);
}

int PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2, int color,
                  int fillColor) {
    int error = 0;
    GraphView *g = Graph(panel, control, &error);
    return g ? g->plotRectangle(x1, y1, x2, y2, color, fillColor) : error;
}

// A handle the widget refuses gives UIE_BadValue and no redraw. With a refresh other than
// VAL_IMMEDIATE_DRAW the change waits for the next pass of the event loop.
int DeleteGraphPlot(int panel, int control, int plotHandle, int refresh) {
    int error = 0;
    GraphView *g = Graph(panel, control, &error);
    if (!g) return error;
    if (!g->deletePlot(plotHandle)) return UIE_BadValue;
    if (refresh == VAL_IMMEDIATE_DRAW) g->redrawNow();
    return 0;
}

int SetGraphCursor(int panel, int control, int cursor, double x, double y) {
    int error = 0;
    GraphView *g = Graph(panel, control, &error);
    if (!g) return error;
    return g->setCursor(cursor, x, y) ? 0 : UIE_BadValue;
}

int GetGraphCursor(int panel, int control, int cursor, double *x, double *y) {
    int error = 0;
    GraphView *g = Graph(panel, control, &error);
    if (!g) return error;
    return g->cursor(cursor, x, y) ? 0 : UIE_BadValue;
}

// Looks the control up itself instead of through Graph or Strip, because it serves both kinds. The
// axis is checked first, so a wrong axis is reported even when the panel is wrong too.
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max) {
    if (axis != VAL_XAXIS && axis != VAL_LEFT_YAXIS) return UIE_BadValue;
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    if (c->graph) {
        // On a graph, a mode other than VAL_AUTOSCALE sets the fixed range; min and max are
        // ignored when autoscaling.
        if (mode == VAL_AUTOSCALE) c->graph->setAutoscale(axis);
        else c->graph->setRange(axis, min, max);
        return 0;
    }
    // A strip chart takes only a manual range on its left axis; its x axis or another mode ends in
    // UIE_BadType.
    if (c->strip && axis == VAL_LEFT_YAXIS && mode == VAL_MANUAL) {
        c->strip->setRange(min, max);
        return 0;
    }
    return UIE_BadType;
}

// On an error the three outputs are left untouched.
int GetAxisScalingMode(int panel, int control, int axis, int *mode, double *min, double *max) {
    if (axis != VAL_XAXIS && axis != VAL_LEFT_YAXIS) return UIE_BadValue;
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    if (c->graph) {
        c->graph->range(axis, mode, min, max);
        return 0;
    }
    if (c->strip && axis == VAL_LEFT_YAXIS) {
        c->strip->range(mode, min, max);
        return 0;
    }
    return UIE_BadType;
}

// The count is of values, not of points per trace: with two traces, the four values 1, 10, 2, 20
// add 1 and 2 to the first trace and 10 and 20 to the second.
int PlotStripChart(int panel, int control, const double *values, int count) {
    int error = 0;
    StripChartView *s = Strip(panel, control, &error);
    if (!s) return error;
    if (!values || count < 0) return UIE_BadValue;
    s->append(values, count);
    return 0;
}

int SetTraceAttribute(int panel, int control, int trace, int attribute, int value) {
    int error = 0;
    StripChartView *s = Strip(panel, control, &error);
    if (!s) return error;
    if (attribute != ATTR_TRACE_COLOR) return UIE_BadAttribute;
    return s->setTraceColor(trace, value) ? 0 : UIE_BadValue;
}
