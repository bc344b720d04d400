#include "platform/histogram_view.h"

#include "platform/rgb.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
QString Text(const std::string &utf8) { return QString::fromStdString(utf8); }
}  // namespace

HistogramView::HistogramView(QWidget *parent) : PlotView(parent) {
    // The marks lie beneath the bars, in the picture kept beneath the data:
    // they move only when the setpoint or the tolerance does.
    addLayer(QStringLiteral("marks"), layer("main"), limBelow);
    marksLayer_ = layer(QStringLiteral("marks"));
    yAxis->setLabel(tr("frames"));
}

void HistogramView::showMarks(const std::vector<HistogramMark> &marks) {
    const auto same = [](const HistogramMark &a, const HistogramMark &b) {
        return a.x == b.x && a.name == b.name && a.color == b.color;
    };
    if (std::equal(marks.begin(), marks.end(), shownMarks_.begin(), shownMarks_.end(), same)) return;
    for (QCPAbstractItem *item : marks_) removeItem(item);
    marks_.clear();
    shownMarks_ = marks;
    for (const HistogramMark &mark : marks) {
        const QColor color = Rgb(mark.color);
        auto *line = new QCPItemStraightLine(this);
        line->setLayer(marksLayer_);
        line->point1->setCoords(mark.x, 0);
        line->point2->setCoords(mark.x, 1);
        line->setPen(QPen(color, 2));
        auto *label = new QCPItemText(this);
        label->setLayer(marksLayer_);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->position->setCoords(mark.x, 0.02);
        label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setText(Text(mark.name));
        label->setColor(color);
        marks_ << line << label;
    }
    scheduleRedraw(true);
}

namespace {
const QColor kBarOutline(0x80, 0x00, 0x00);
const QColor kBarFill(0xFF, 0x40, 0x40);

// A whole pixel; not a number (no axis yet) as 0.
int Pixel(double p) {
    const qreal cut = CutPixel(p);
    return std::isnan(cut) ? 0 : static_cast<int>(std::lround(cut));
}
}  // namespace

// The axis rectangle through the axis: the plot's own lookup of it walks
// the whole layout.
QRect HistogramView::barArea() const { return xAxis->axisRect()->rect(); }

QRect HistogramView::pixels(const Bar &bar, const QRect &area) const {
    if (bar.count <= 0) return {};  // an empty bin draws nothing
    const QRect r = QRect(QPoint(Pixel(xAxis->coordToPixel(bar.left)), Pixel(yAxis->coordToPixel(bar.count))),
                          QPoint(Pixel(xAxis->coordToPixel(bar.right)), Pixel(yAxis->coordToPixel(0))))
                        .normalized();
    return r & area;
}

// The bars' pixels, worked out again only when the axes or their place
// moved since (a replot lays the axes out anew).
const std::vector<QRect> &HistogramView::placed() {
    const Placement now{barArea(), xAxis->range(), yAxis->range()};
    if (placed_.size() != bars_.size() || !(now == placedFor_)) {
        placed_.clear();
        for (const Bar &bar : bars_) placed_.push_back(pixels(bar, now.area));
        placedFor_ = now;
    }
    return placed_;
}

// Over the axes and marks, under the frame of the focus.
void HistogramView::drawOverData(QPainter &painter, const QRect &rect) {
    for (const QRect &r : placed()) {
        if (!r.intersects(rect)) continue;
        painter.fillRect(r, kBarOutline);
        painter.fillRect(r.adjusted(1, 1, -1, -1), kBarFill);
    }
}

void HistogramView::showContent(const HistogramContent &h) {
    const std::size_t n = h.counts.size();
    std::vector<Bar> bars(n);
    double highest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bars[i].left = h.first + h.width * static_cast<double>(i);
        bars[i].right = bars[i].left + h.width;
        bars[i].count = h.counts[i];
        highest = std::max(highest, h.counts[i]);
    }
    showMarks(h.marks);

    double left = h.first, right = h.first + h.width * static_cast<double>(n);
    for (const HistogramMark &mark : h.marks) {
        left = std::min(left, mark.x);
        right = std::max(right, mark.x);
    }
    // The axes are drawn anew only when they must: the value axis keeps
    // its range while what it shows fits in it and fills more than half of
    // it (new extremes come a pixel value at a time), the count axis keeps
    // its top while the highest bar fits under it and fills more than an
    // eighth of it. A run's bars grow a little at each refresh: with the top
    // at four times the highest bar, the axis changes half as often as at
    // twice (a redraw of the axes costs as much as two or three run frames).
    const QCPRange xBefore = xAxis->range(), yBefore = yAxis->range();
    const double margin = std::max(1.0, (right - left) * 0.05);
    const double from = left - margin, to = right + margin;
    if (from < xBefore.lower || to > xBefore.upper || (to - from) * 2 < xBefore.size()) {
        const double room = (to - from) * 0.25;  // new extremes come a pixel at a time
        setAxisRange(xAxis, from - room, to + room);
    }
    double yTop = yBefore.upper;
    if (highest * 1.05 > yTop || highest * 8 < yTop || yTop < 1.0) yTop = std::max(1.0, highest * 4);
    setAxisRange(yAxis, 0, yTop);
    const QString axis = Text(h.axis);
    bool axesMoved = xAxis->range() != xBefore || yAxis->range() != yBefore;
    if (axis != xAxis->label()) {
        xAxis->setLabel(axis);
        scheduleRedraw(true);
        axesMoved = true;
    }
    // Under the same axes, only where a bar's pixels changed: one rectangle
    // round them all (a clip of one rectangle is a plain copy). New axes
    // paint everything anyway.
    if (!axesMoved) {
        QRect changed;
        const std::vector<QRect> &shown = placed();  // replaced by `next` only after the comparison
        const Placement now{barArea(), xAxis->range(), yAxis->range()};
        std::vector<QRect> next(n);
        for (std::size_t i = 0; i < n; ++i) next[i] = pixels(bars[i], now.area);
        for (std::size_t i = 0; i < std::max(n, shown.size()); ++i) {
            const QRect before = i < shown.size() ? shown[i] : QRect();
            const QRect after = i < n ? next[i] : QRect();
            if (before == after) continue;
            if (before.left() == after.left() && before.right() == after.right() && before.bottom() == after.bottom())
                changed |= QRect(QPoint(after.left(), std::min(before.top(), after.top())),
                                 QPoint(after.right(), std::max(before.top(), after.top()) + 1));  // the strip, and its outline
            else
                changed |= before | after;
        }
        if (!changed.isEmpty()) update(changed);
        placed_ = std::move(next);
        placedFor_ = now;
    } else {
        placed_.clear();  // placed again under the new axes as they paint
    }
    bars_ = std::move(bars);
    const QString name = tr("Histogram: %1").arg(axis), description = Text(h.description);
    if (name != accessibleName()) setAccessibleName(name);
    if (description != accessibleDescription()) setAccessibleDescription(description);
}
