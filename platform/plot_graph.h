// The graph the plots draw their curves with: QCustomPlot's own, except
// that a run of points at one height is drawn as one line. A strip chart's
// setpoint and tolerance lines are such runs, a hundred segments of a few
// pixels each, redrawn with every frame; one line draws the same pixels
// (tests/platform/test_plot_paint.cpp holds it to the library's graph).
#pragma once

#include <qcustomplot.h>

class PlotGraph final : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override;

private:
    mutable QVector<QPointF> joined_;  // kept between draws: its room is reused
};
