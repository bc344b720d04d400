#include "platform/plot_graph.h"

#include <cmath>

namespace {
// A point inside a horizontal run, with a segment of at least two pixels
// on either side, going left to right. Qt's one-pixel line drawing then
// puts the same pixels on the line from the run's first point to its last
// as on the segments through it; after a shorter segment the next one may
// start a pixel off, so those points stay.
bool InsideRun(const QPointF &before, const QPointF &at, const QPointF &after) {
    constexpr qreal kMinSegment = 2.0;
    return at.y() == before.y() && at.y() == after.y() && std::isfinite(at.y()) &&
           at.x() - before.x() >= kMinSegment && after.x() - at.x() >= kMinSegment;
}
}  // namespace

void PlotGraph::drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const {
    // Only a solid line of one pixel, drawn into pixels without
    // antialiasing, takes Qt's line drawing; a wider, dashed or smoothed
    // one, or one exported as shapes, is drawn as is.
    const QPen pen = painter->pen();
    const bool plainLine = pen.style() == Qt::SolidLine && pen.widthF() <= 1.0 &&
                           !painter->testRenderHint(QPainter::Antialiasing) && painter->transform().isIdentity() &&
                           painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster;
    if (!plainLine || lines.size() < 3) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    joined_.clear();
    joined_.append(lines.front());
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        if (!InsideRun(lines[i - 1], lines[i], lines[i + 1])) joined_.append(lines[i]);
    joined_.append(lines.back());
    QCPGraph::drawLinePlot(painter, joined_);
}
