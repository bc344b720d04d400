#include "platform/graph_view.h"

#include "platform/plot_graph.h"
#include "platform/rgb.h"
#include "platform/userint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {
static_assert(std::is_trivially_copyable_v<QCPGraphData>, "points are compared as bytes");

// A strip chart's traces change with every frame: a one-pixel pen takes
// Qt's line-drawing path, where a wider one is outlined and filled as a
// polygon at several times the cost.
QPen TracePen(int color) { return QPen(Rgb(color), 1.0); }

}  // namespace

PlotView::PlotView(QWidget *parent) : QCustomPlot(parent) {
    setBackground(QColor(0xFB, 0xFB, 0xFB));
    axisRect()->setBackground(Qt::white);
    for (QCPAxis *a : {xAxis, yAxis}) {
        a->grid()->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 0, Qt::DotLine));
        a->setTickLabelFont(QFont(font().family(), 8));
    }
    setNotAntialiasedElements(QCP::aeAll);  // crisp bars, cheaper redraws
    // The plot paints every pixel of itself: nothing beneath needs repainting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Plots and cursors live on a layer of their own, on top of all the
    // others. Everything beneath them (background, grid, axes) is drawn into
    // one buffer when the axes change, and kept as an opaque picture; a
    // paint copies that picture and draws the data straight over it. New
    // data thus costs no buffer to clear and none to blend.
    dataLayer_ = layer("main");
    dataLayer_->setMode(QCPLayer::lmBuffered);  // keeps the data out of the buffer beneath
    layer("overlay")->setMode(QCPLayer::lmLogical);
    for (const char *below : {"axes", "legend", "overlay"}) moveLayer(layer(below), dataLayer_, limBelow);
    // Every replot (new axes, a new size) redraws the buffers and paints
    // the whole widget, at once when asked for an immediate refresh: the
    // picture is taken anew from the start of it.
    connect(this, &QCustomPlot::beforeReplot, this, [this] { beneathDataStale_ = true; });
    connect(this, &QCustomPlot::afterReplot, this, [this] { dataShown_ = describeData(); });
}

namespace {
// What a layer does for each of its children (in protected members), for
// one child alone: this lets the plot draw its data layer straight onto
// the widget, child by child.
struct ChildDrawing : QCPLayerable {
    using QCPLayerable::applyDefaultAntialiasingHint;
    using QCPLayerable::clipRect;
    using QCPLayerable::draw;
};

void DrawChild(QCPLayerable *child, QCPPainter *painter) {
    painter->save();
    painter->setClipRect((child->*&ChildDrawing::clipRect)().translated(0, -1));
    (child->*&ChildDrawing::applyDefaultAntialiasingHint)(painter);
    (child->*&ChildDrawing::draw)(painter);
    painter->restore();
}

// Every pixel a pen touches round a shape, and a little more.
qreal PenMargin(const QPen &pen) { return pen.widthF() / 2 + 2; }

QPointF Near(const QPointF &p) { return {CutPixel(p.x()), CutPixel(p.y())}; }

// How one child of the data layer looks on the widget, in its pixels:
// enough to tell whether a new frame changed it, and where.
DrawnChild Describe(QCPLayerable *child, const QRectF &clip) {
    DrawnChild d;
    const auto set = [&d](DrawnChild::Kind kind, const QPointF &a, const QPointF &b, const QPen &pen,
                          const QBrush &brush) {
        d.kind = kind;
        d.shape = QRectF(Near(a), Near(b)).normalized();
        d.pen = pen;
        d.brush = brush;
    };
    if (auto *graph = qobject_cast<QCPGraph *>(child)) {
        bool keysFound = false, valuesFound = false;
        const QCPRange keys = graph->getKeyRange(keysFound), values = graph->getValueRange(valuesFound);
        if (!keysFound || !valuesFound) return d;  // no points, nothing drawn
        set(DrawnChild::kCurve, graph->coordsToPixels(keys.lower, values.lower),
            graph->coordsToPixels(keys.upper, values.upper), graph->pen(), graph->brush());
        d.points.assign(graph->data()->constBegin(), graph->data()->constEnd());
    } else if (auto *rect = qobject_cast<QCPItemRect *>(child)) {
        set(DrawnChild::kRectangle, rect->topLeft->pixelPosition(), rect->bottomRight->pixelPosition(), rect->pen(),
            rect->brush());
    } else if (auto *tracer = qobject_cast<QCPItemTracer *>(child)) {
        const QPointF at = Near(tracer->position->pixelPosition()), half(tracer->size() / 2, tracer->size() / 2);
        set(DrawnChild::kFixed, at - half, at + half, tracer->pen(), tracer->brush());
    } else if (auto *line = qobject_cast<QCPItemStraightLine *>(child)) {
        const QPointF a = line->point1->pixelPosition(), b = line->point2->pixelPosition();
        // Upright, as a cursor: a band of its width; any other way, its clip.
        const bool upright = std::abs(a.x() - b.x()) < 0.5;
        if (upright) set(DrawnChild::kFixed, {a.x(), clip.top()}, {a.x(), clip.bottom()}, line->pen(), QBrush());
        else set(DrawnChild::kCurve, clip.topLeft(), clip.bottomRight(), line->pen(), QBrush());
    } else if (qobject_cast<QCPLayout *>(child)) {
        return d;  // the plot's layout sits on this layer and draws nothing
    } else {
        // A kind not known here: all it may cover.
        set(DrawnChild::kCurve, clip.topLeft(), clip.bottomRight(), QPen(), QBrush());
    }
    const qreal m = PenMargin(d.pen);
    d.bounds = d.shape.adjusted(-m, -m, m, m);
    // Far off the axes (or not a number) the pixels are not numbers to
    // round: it may cover its whole clip then.
    if (!std::isfinite(d.bounds.left()) || !std::isfinite(d.bounds.right()) || !std::isfinite(d.bounds.top()) ||
        !std::isfinite(d.bounds.bottom()))
        d.bounds = clip;
    d.bounds = d.bounds.intersected(clip);
    return d;
}

QRect Pixels(const QRectF &r) { return r.isEmpty() ? QRect() : r.toAlignedRect(); }

// The rectangle to paint anew for a child that looked like `before` and
// looks like `after` (a null one for none).
QRect Changed(const DrawnChild &before, const DrawnChild &after, const QRectF &clip) {
    if (before.kind == DrawnChild::kNothing || after.kind == DrawnChild::kNothing)
        return Pixels(before.bounds) | Pixels(after.bounds);
    const bool sameLook = before.kind == after.kind && before.pen == after.pen && before.brush == after.brush;
    if (sameLook && after.kind == DrawnChild::kFixed && before.shape == after.shape) return {};
    // A graph whose points stayed, bit for bit (a strip chart's setpoint
    // line from frame to frame), under the same axes.
    if (sameLook && after.kind == DrawnChild::kCurve && !after.points.empty() &&
        before.points.size() == after.points.size() &&
        std::memcmp(before.points.data(), after.points.data(), after.points.size() * sizeof(QCPGraphData)) == 0)
        return {};
    if (sameLook && after.kind == DrawnChild::kRectangle) {
        // A bar that grew or shrank: only the strips between its old and
        // new sides, with their outlines.
        const qreal m = PenMargin(after.pen);
        QRect strips;
        for (const QRect &r : QRegion(before.shape.toAlignedRect()).xored(QRegion(after.shape.toAlignedRect())))
            strips |= Pixels(QRectF(r).adjusted(-m, -m, m, m).intersected(clip));
        return strips;
    }
    return Pixels(before.bounds) | Pixels(after.bounds);
}
}  // namespace

// A layer draws each child clipped to its axis rectangle moved up a pixel;
// all the data shares the one, the x axis's (the plot's own lookup of it
// walks the whole layout).
QRectF PlotView::dataClip() const { return QRectF(xAxis->axisRect()->rect()).adjusted(-1, -2, 1, 1); }

std::vector<PlotView::DrawnData> PlotView::describeData() const {
    const QRectF clip = dataClip();
    std::vector<DrawnData> drawn;
    for (QCPLayerable *child : dataLayer_->children())
        if (child->realVisibility()) drawn.push_back({child, Describe(child, clip)});
    return drawn;
}

// The one rectangle round what changed in the data since it was last
// asked to be painted. One, not a region: a clip of several rectangles
// makes Qt's raster engine fill span by span, handing long fills to worker
// threads, where one rectangle is a plain copy.
QRect PlotView::dataChanged(const std::vector<DrawnData> &now) const {
    const QRectF clip = dataClip();
    const auto find = [](const std::vector<DrawnData> &in, const QCPLayerable *child) -> const DrawnChild * {
        for (const DrawnData &d : in)
            if (d.child == child) return &d.look;
        return nullptr;
    };
    static const DrawnChild kNone;
    QRect changed;
    for (const DrawnData &d : now) {
        const DrawnChild *before = find(dataShown_, d.child);
        changed |= Changed(before ? *before : kNone, d.look, clip);
    }
    for (const DrawnData &d : dataShown_)
        if (!find(now, d.child)) changed |= Pixels(d.look.bounds);  // hidden since
    return changed;
}

// The data layer as the layer draws itself; with the data as last
// described current, without the children that lie wholly outside what is
// painted: a bar that stayed is not drawn only to be clipped away. A child
// not described (or out of order) is drawn.
void PlotView::drawData(QCPPainter *painter, const QRect &painted, bool shownIsCurrent) const {
    std::size_t next = 0;
    for (QCPLayerable *child : dataLayer_->children()) {
        if (!child->realVisibility()) continue;
        if (shownIsCurrent && next < dataShown_.size() && dataShown_[next].child == child &&
            !Pixels(dataShown_[next++].look.bounds).intersects(painted))
            continue;
        DrawChild(child, painter);
    }
}

// The buffers beneath the data's own (the last: its layer is the top one),
// over the background, as one opaque picture: painting it is a plain copy.
void PlotView::keepPictureBeneathData() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (beneathData_.size() != pixels) beneathData_ = QImage(pixels, QImage::Format_RGB32);
    beneathData_.setDevicePixelRatio(ratio);
    QCPPainter painter(&beneathData_);
    painter.fillRect(rect(), mBackgroundBrush);
    drawBackground(&painter);
    for (qsizetype i = 0; i + 1 < mPaintBuffers.size(); ++i) mPaintBuffers[i]->draw(&painter);
    beneathDataStale_ = false;
}

void PlotView::paintEvent(QPaintEvent *event) {
    // With no redraw to come and no replot under way, the data as last
    // described is the data as it stands.
    const bool shownIsCurrent = !queued_ && !beneathDataStale_ && !beneathData_.isNull();
    if (beneathDataStale_ || beneathData_.isNull()) keepPictureBeneathData();
    QCPPainter painter(this);
    painter.drawImage(QPointF(0, 0), beneathData_);
    drawData(&painter, event->rect(), shownIsCurrent);
    drawOverData(painter, event->rect());
    if (!hasFocus()) return;
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void PlotView::drawOverData(QPainter &, const QRect &) {}

// Only the frame changes: the plot's buffers are painted again as they are.
void PlotView::focusInEvent(QFocusEvent *event) {
    QCustomPlot::focusInEvent(event);
    update();
}

void PlotView::focusOutEvent(QFocusEvent *event) {
    QCustomPlot::focusOutEvent(event);
    update();
}

void PlotView::scheduleRedraw(bool axes) {
    axesChanged_ |= axes;
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(this, [this] { redrawNow(); }, Qt::QueuedConnection);
}

void PlotView::redrawNow() {
    queued_ = false;
    // A buffer beneath the data that lost its drawing (a layer changed)
    // needs everything redrawn too.
    if (axesChanged_ || hasInvalidatedPaintBuffers()) {
        axesChanged_ = false;
        replot(QCustomPlot::rpRefreshHint);
    } else {
        // The data is drawn as the widget paints: only where it was and
        // where it is now, over the kept picture.
        std::vector<DrawnData> now = describeData();
        update(dataChanged(now));
        dataShown_ = std::move(now);
    }
    emit redrawn();
}

void PlotView::setAxisRange(QCPAxis *axis, double min, double max) {
    const QCPRange before = axis->range();
    axis->setRange(min, max);
    if (axis->range() != before) scheduleRedraw(true);
}

GraphView::GraphView(int cursorCount, QWidget *parent) : PlotView(parent) {
    cursors_.resize(static_cast<std::size_t>(std::clamp(cursorCount, 0, kMaxCursors)));
    for (Cursor &c : cursors_) {
        c.line = new QCPItemStraightLine(this);
        c.line->setLayer("main");
        c.line->setPen(QPen(Qt::black, 1, Qt::DashLine));
        c.marker = new QCPItemTracer(this);
        c.marker->setLayer("main");
        c.marker->setStyle(QCPItemTracer::tsSquare);
        c.marker->setSize(7);
        c.marker->setPen(QPen(Qt::black));
        c.marker->setBrush(Qt::black);
        moveCursorItems(c);
    }
}

QCPAxis *GraphView::axis(int which) const { return which == VAL_XAXIS ? xAxis : yAxis; }

// A layer draws its children in the order they joined it: cursors rejoin
// after every new plot object so that they stay on top.
void GraphView::keepCursorsOnTop() {
    for (Cursor &c : cursors_) {
        c.line->setLayer(layer("main"));
        c.marker->setLayer(layer("main"));
    }
}

void GraphView::setCursorColor(int cursor, int color) {
    if (cursor < 1 || cursor > static_cast<int>(cursors_.size())) return;
    Cursor &c = cursors_[static_cast<std::size_t>(cursor - 1)];
    c.line->setPen(QPen(Rgb(color), 1, Qt::DashLine));
    c.marker->setPen(QPen(Rgb(color)));
    c.marker->setBrush(Rgb(color));
    scheduleRedraw(false);
}

void GraphView::moveCursorItems(Cursor &c) {
    c.line->point1->setCoords(c.x, 0.0);
    c.line->point2->setCoords(c.x, 1.0);
    c.marker->position->setCoords(c.x, c.y);
}

bool GraphView::setCursor(int cursor, double x, double y) {
    if (cursor < 1 || cursor > static_cast<int>(cursors_.size())) return false;
    Cursor &c = cursors_[static_cast<std::size_t>(cursor - 1)];
    c.x = x;
    c.y = y;
    moveCursorItems(c);
    scheduleRedraw(false);
    return true;
}

bool GraphView::cursor(int cursor, double *x, double *y) const {
    if (cursor < 1 || cursor > static_cast<int>(cursors_.size())) return false;
    const Cursor &c = cursors_[static_cast<std::size_t>(cursor - 1)];
    if (x) *x = c.x;
    if (y) *y = c.y;
    return true;
}

int GraphView::plotXY(const double *x, const double *y, int n, bool thick, bool dashed, int color) {
    if (!x || !y || n < 0) return UIE_BadValue;
    auto slot = std::find_if(xy_.begin(), xy_.end(), [](const XYSlot &s) { return s.handle == 0; });
    if (slot == xy_.end()) {
        xy_.push_back({new PlotGraph(xAxis, yAxis), 0, 0, false});
        slot = xy_.end() - 1;
        keepCursorsOnTop();
    }
    QCPGraph *g = slot->graph;
    // Refill the graph's container in place: same size, no new allocation.
    auto data = g->data();
    data->clear();
    for (int i = 0; i < n; ++i) data->add(QCPGraphData(x[i], y[i]));
    g->setLineStyle(QCPGraph::lsLine);
    g->setPen(QPen(Rgb(color), thick ? 2.5 : 1.0, dashed ? Qt::DashLine : Qt::SolidLine));
    g->setVisible(true);
    slot->handle = nextHandle_++;
    slot->color = color;
    slot->thick = thick;
    bool rescaled = false;
    for (int a : {VAL_XAXIS, VAL_LEFT_YAXIS})
        if (autoscale_[a]) {
            axis(a)->rescale();
            rescaled = true;
        }
    scheduleRedraw(rescaled);
    return slot->handle;
}

int GraphView::plotRectangle(double x1, double y1, double x2, double y2, int color, int fillColor) {
    auto slot = std::find_if(rects_.begin(), rects_.end(), [](const RectSlot &s) { return s.handle == 0; });
    if (slot == rects_.end()) {
        auto *rect = new QCPItemRect(this);
        rect->setClipToAxisRect(true);
        rects_.push_back({rect, 0, 0, 0});
        slot = rects_.end() - 1;
        keepCursorsOnTop();
    }
    QCPItemRect *r = slot->rect;
    r->topLeft->setCoords(std::min(x1, x2), std::max(y1, y2));
    r->bottomRight->setCoords(std::max(x1, x2), std::min(y1, y2));
    r->setPen(QPen(Rgb(color)));
    r->setBrush(QBrush(Rgb(fillColor)));
    r->setVisible(true);
    slot->handle = nextHandle_++;
    slot->color = color;
    slot->fill = fillColor;
    scheduleRedraw(false);
    return slot->handle;
}

bool GraphView::deletePlot(int handle) {
    bool found = false;
    for (XYSlot &s : xy_)
        if (s.handle != 0 && (handle == VAL_ALL_PLOTS || s.handle == handle)) {
            s.handle = 0;
            s.graph->setVisible(false);
            found = true;
        }
    for (RectSlot &s : rects_)
        if (s.handle != 0 && (handle == VAL_ALL_PLOTS || s.handle == handle)) {
            s.handle = 0;
            s.rect->setVisible(false);
            found = true;
        }
    scheduleRedraw(false);
    return found || handle == VAL_ALL_PLOTS;
}

void GraphView::setRange(int which, double min, double max) {
    autoscale_[which == VAL_XAXIS ? 0 : 1] = false;
    setAxisRange(axis(which), min, max);
}

void GraphView::setAutoscale(int which) {
    autoscale_[which == VAL_XAXIS ? 0 : 1] = true;
    axis(which)->rescale();
    scheduleRedraw(true);
}

void GraphView::range(int which, int *mode, double *min, double *max) const {
    const QCPRange r = axis(which)->range();
    if (mode) *mode = autoscale_[which == VAL_XAXIS ? 0 : 1] ? VAL_AUTOSCALE : VAL_MANUAL;
    if (min) *min = r.lower;
    if (max) *max = r.upper;
}

std::vector<PlotInfo> GraphView::plots() const {
    std::vector<PlotInfo> out;
    for (std::size_t i = 0; i < xy_.size(); ++i) {
        if (xy_[i].handle == 0) continue;
        PlotInfo p;
        p.kind = PlotInfo::XY;
        p.handle = xy_[i].handle;
        p.color = xy_[i].color;
        p.thick = xy_[i].thick;
        for (const QCPGraphData &d : *xy_[i].graph->data()) {
            p.xs.push_back(d.key);
            p.ys.push_back(d.value);
        }
        out.push_back(std::move(p));
    }
    for (const RectSlot &s : rects_) {
        if (s.handle == 0) continue;
        PlotInfo p;
        p.kind = PlotInfo::Rectangle;
        p.handle = s.handle;
        p.x1 = s.rect->topLeft->coords().x();
        p.y2 = s.rect->topLeft->coords().y();
        p.x2 = s.rect->bottomRight->coords().x();
        p.y1 = s.rect->bottomRight->coords().y();
        p.color = s.color;
        p.fillColor = s.fill;
        out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end(), [](const PlotInfo &a, const PlotInfo &b) { return a.handle < b.handle; });
    return out;
}

StripChartView::StripChartView(int traces, int pointsPerScreen, QWidget *parent)
    : PlotView(parent) {
    points_ = std::clamp(pointsPerScreen, kMinPoints, kMaxPoints);
    setTraceCount(traces);
}

void StripChartView::setTraceCount(int traces) {
    traces = std::clamp(traces, 1, kMaxTraces);
    if (traces == traceCount()) return;
    history_.assign(static_cast<std::size_t>(traces), std::vector<double>(static_cast<std::size_t>(points_), 0.0));
    colors_.resize(static_cast<std::size_t>(traces), 0x000000);
    head_ = filled_ = 0;
    rebuild();
}

void StripChartView::setPointsPerScreen(int points) {
    points = std::clamp(points, kMinPoints, kMaxPoints);
    if (points == points_) return;
    points_ = points;
    for (auto &h : history_) h.assign(static_cast<std::size_t>(points_), 0.0);
    head_ = filled_ = 0;
    rebuild();
}

void StripChartView::rebuild() {
    clearGraphs();
    for (std::size_t t = 0; t < history_.size(); ++t) {
        auto *g = new PlotGraph(xAxis, yAxis);
        g->setPen(TracePen(colors_[t]));
    }
    xAxis->setRange(0, points_ - 1);
    scheduleRedraw(true);
    refreshGraphs();
}

bool StripChartView::setTraceColor(int trace, int color) {
    if (trace < 1 || trace > traceCount()) return false;
    colors_[static_cast<std::size_t>(trace - 1)] = color;
    graph(trace - 1)->setPen(TracePen(color));
    scheduleRedraw(false);
    return true;
}

int StripChartView::traceColor(int trace) const {
    if (trace < 1 || trace > traceCount()) return -1;
    return colors_[static_cast<std::size_t>(trace - 1)];
}

void StripChartView::append(const double *values, int count) {
    const int traces = traceCount();
    if (!values || count <= 0) return;
    for (int p = 0; p + traces <= count; p += traces) {
        for (int t = 0; t < traces; ++t) history_[static_cast<std::size_t>(t)][static_cast<std::size_t>(head_)] = values[p + t];
        head_ = (head_ + 1) % points_;
        filled_ = std::min(filled_ + 1, points_);
    }
    refreshGraphs();
}

std::vector<double> StripChartView::visible(int trace) const {
    std::vector<double> out;
    if (trace < 1 || trace > traceCount()) return out;
    const auto &h = history_[static_cast<std::size_t>(trace - 1)];
    const int start = (head_ - filled_ + points_) % points_;
    for (int i = 0; i < filled_; ++i) out.push_back(h[static_cast<std::size_t>((start + i) % points_)]);
    return out;
}

void StripChartView::refreshGraphs() {
    const int start = (head_ - filled_ + points_) % points_;
    for (int t = 0; t < traceCount(); ++t) {
        const auto &h = history_[static_cast<std::size_t>(t)];
        auto data = graph(t)->data();
        if (data->size() != filled_) {
            // The screen grows until it is full; from then on the points are
            // rewritten in place.
            data->clear();
            for (int i = 0; i < filled_; ++i) data->add(QCPGraphData(i, 0.0));
        }
        int i = 0;
        for (auto it = data->begin(); it != data->end(); ++it, ++i)
            it->value = h[static_cast<std::size_t>((start + i) % points_)];
    }
    scheduleRedraw(false);
}

void StripChartView::setRange(double min, double max) { setAxisRange(yAxis, min, max); }

void StripChartView::range(int *mode, double *min, double *max) const {
    if (mode) *mode = VAL_MANUAL;
    if (min) *min = yAxis->range().lower;
    if (max) *max = yAxis->range().upper;
}
