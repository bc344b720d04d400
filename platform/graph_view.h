// The two plot widgets of the panels, wrapped once over QCustomPlot:
// GraphView (XY plots, rectangles and numbered cursors) and StripChartView
// (a scrolling history of several traces). Both redraw once per pass of the
// event loop however many changes came, draw only their data over a kept
// picture of the axes when the axes stayed as they were, and reuse their
// plot objects instead of allocating per update.
#pragma once

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A pixel far off the widget, cut to a million: a rectangle from -1e300 to
// 100 would otherwise keep its width and lose its right side to rounding,
// and look empty; and a million still rounds to an int. Not a number stays.
inline qreal CutPixel(qreal v) { return std::isnan(v) ? v : std::clamp<qreal>(v, -1e6, 1e6); }

struct PlotInfo {
    enum Kind { Rectangle, XY } kind = Rectangle;
    int handle = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // rectangle corners
    int color = 0, fillColor = 0;           // 0xRRGGBB
    bool thick = false;
    std::vector<double> xs, ys;             // XY points
};

// How one child of a plot's data layer looks on the widget.
struct DrawnChild {
    enum Kind {
        kNothing,
        kCurve,      // a graph: its points may change within the same bounds
        kRectangle,  // a filled rectangle: its corners, pen and brush say all
        kFixed,      // a cursor's line or marker: its place, pen and brush say all
    } kind = kNothing;
    QRectF shape;   // the rectangle, the marker's square, the curve's points' bounds
    QRectF bounds;  // every pixel it may touch, within its clip
    QPen pen;
    QBrush brush;
    std::vector<QCPGraphData> points;  // a graph's: the same points in the same look draw the same pixels
};

class PlotView : public QCustomPlot {
    Q_OBJECT
public:
    explicit PlotView(QWidget *parent = nullptr);
    // Draws what is pending now instead of in the next pass of the event loop.
    void redrawNow();

signals:
    // One per redraw, however many changes it drew.
    void redrawn();

protected:
    // A frame round the plot while it has the keyboard focus (by Tab, for
    // its context menu); never in a saved picture.
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // Asks for one redraw in the next pass of the event loop; `axes` when
    // more than the data layers changed.
    void scheduleRedraw(bool axes);
    // Sets an axis range; only a new range needs the axes redrawn.
    void setAxisRange(QCPAxis *axis, double min, double max);
    // What a view draws itself over the data, where `rect` is repainted,
    // with the paint event's own painter (a second painter would set up
    // the widget's paint engine anew at every paint).
    virtual void drawOverData(QPainter &painter, const QRect &rect);

private:
    struct DrawnData {
        const QCPLayerable *child;
        DrawnChild look;
    };
    void keepPictureBeneathData();
    QRectF dataClip() const;
    std::vector<DrawnData> describeData() const;
    QRect dataChanged(const std::vector<DrawnData> &now) const;
    void drawData(QCPPainter *painter, const QRect &painted, bool shownIsCurrent) const;

    QCPLayer *dataLayer_ = nullptr;
    QImage beneathData_;  // background, grid and axes as last drawn, opaque
    std::vector<DrawnData> dataShown_;  // the data as last asked to be painted
    bool beneathDataStale_ = true;
    bool queued_ = false;
    bool axesChanged_ = true;
};

class GraphView : public PlotView {
    Q_OBJECT
public:
    static constexpr int kMaxCursors = 10;

    // cursorCount is cut to 0..kMaxCursors.
    GraphView(int cursorCount, QWidget *parent = nullptr);
    int cursorCount() const { return static_cast<int>(cursors_.size()); }

    void setCursorColor(int cursor, int color);
    bool setCursor(int cursor, double x, double y);
    bool cursor(int cursor, double *x, double *y) const;

    int plotXY(const double *x, const double *y, int n, bool thick, bool dashed, int color);
    int plotRectangle(double x1, double y1, double x2, double y2, int color, int fillColor);
    bool deletePlot(int handle);  // VAL_ALL_PLOTS removes every plot, cursors stay

    void setRange(int axis, double min, double max);
    void setAutoscale(int axis);
    void range(int axis, int *mode, double *min, double *max) const;

    std::vector<PlotInfo> plots() const;

private:
    struct Cursor {
        QCPItemStraightLine *line = nullptr;
        QCPItemTracer *marker = nullptr;
        double x = 0, y = 0;
    };
    struct XYSlot { QCPGraph *graph = nullptr; int handle = 0; int color = 0; bool thick = false; };
    struct RectSlot { QCPItemRect *rect = nullptr; int handle = 0; int color = 0, fill = 0; };

    QCPAxis *axis(int which) const;
    void moveCursorItems(Cursor &c);
    void keepCursorsOnTop();

    std::vector<Cursor> cursors_;
    std::vector<XYSlot> xy_;      // handle 0 = free for reuse
    std::vector<RectSlot> rects_;
    int nextHandle_ = 1;
    bool autoscale_[2] = {false, false};
};

class StripChartView : public PlotView {
    Q_OBJECT
public:
    static constexpr int kMaxTraces = 64;
    static constexpr int kMinPoints = 2, kMaxPoints = 100000;

    // Traces are cut to 1..kMaxTraces, points to kMinPoints..kMaxPoints, here
    // and by the setters.
    StripChartView(int traces, int pointsPerScreen, QWidget *parent = nullptr);

    void setTraceCount(int traces);
    void setPointsPerScreen(int points);
    int traceCount() const { return static_cast<int>(history_.size()); }
    int pointsPerScreen() const { return points_; }
    bool setTraceColor(int trace, int color);
    int traceColor(int trace) const;

    // Appends count values (the traces' points interleaved) and redraws.
    void append(const double *values, int count);
    // What the screen shows of one trace (1-based), oldest first.
    std::vector<double> visible(int trace) const;

    void setRange(double min, double max);
    void range(int *mode, double *min, double *max) const;

private:
    void rebuild();
    void refreshGraphs();

    std::vector<std::vector<double>> history_;  // ring buffers, one per trace
    std::vector<int> colors_;
    int points_ = 100;
    int head_ = 0;    // next write position
    int filled_ = 0;  // points written so far, up to points_
};
