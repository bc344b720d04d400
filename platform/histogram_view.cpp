#include "platform/histogram_view.h"

#include "platform/rgb.h"

#include <algorithm>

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

void HistogramView::showContent(const HistogramContent &h) {
    const std::size_t n = h.counts.size();
    while (bars_.size() < n) {
        auto *bar = new QCPItemRect(this);  // on the data layer, the plot's current one
        bar->setClipToAxisRect(true);
        bar->setPen(QPen(QColor(0x80, 0x00, 0x00)));
        bar->setBrush(QColor(0xFF, 0x40, 0x40));
        bars_.push_back(bar);
    }
    double highest = 0;
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        QCPItemRect *bar = bars_[i];
        const double count = i < n ? h.counts[i] : 0.0;
        bar->setVisible(count > 0);  // an empty bin draws nothing
        if (count <= 0) continue;
        const double left = h.first + h.width * static_cast<double>(i);
        bar->topLeft->setCoords(left, count);
        bar->bottomRight->setCoords(left + h.width, 0);
        highest = std::max(highest, count);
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
    // its top while the highest bar fits under it and fills more than a
    // quarter of it (a run's bars grow a little at each refresh).
    const double margin = std::max(1.0, (right - left) * 0.05);
    const double from = left - margin, to = right + margin;
    const QCPRange shown = xAxis->range();
    if (from < shown.lower || to > shown.upper || (to - from) * 2 < shown.size()) {
        const double room = (to - from) * 0.1;
        setAxisRange(xAxis, from - room, to + room);
    }
    double yTop = yAxis->range().upper;
    if (highest * 1.05 > yTop || highest * 4 < yTop || yTop < 1.0) yTop = std::max(1.0, highest * 2);
    setAxisRange(yAxis, 0, yTop);
    const QString axis = Text(h.axis);
    if (axis != xAxis->label()) {
        xAxis->setLabel(axis);
        scheduleRedraw(true);
    }
    const QString name = tr("Histogram: %1").arg(axis), description = Text(h.description);
    if (name != accessibleName()) setAccessibleName(name);
    if (description != accessibleDescription()) setAccessibleDescription(description);
    scheduleRedraw(false);  // the bars
}
