// A histogram of equal bars with marked values (a setpoint, limits), drawn
// as the panels' plots are: the axes and the marks kept as a picture, and
// at each refresh only the strips where bars grew or shrank painted anew.
// The bars are two fills each, drawn by the view itself: as plot items,
// describing and drawing them cost more than all the figures beside.
#pragma once

#include "platform/figures_window.h"
#include "platform/graph_view.h"

#include <string>
#include <vector>

class HistogramView : public PlotView {
public:
    explicit HistogramView(QWidget *parent = nullptr);
    void showContent(const HistogramContent &h);

protected:
    void drawOverData(QPainter &painter, const QRect &rect) override;

private:
    struct Bar {
        double left = 0, right = 0, count = 0;
    };
    void showMarks(const std::vector<HistogramMark> &marks);
    QRect barArea() const;
    QRect pixels(const Bar &bar, const QRect &area) const;  // where it is drawn in area, or an empty rectangle
    struct Placement {
        QRect area;
        QCPRange x, y;
        bool operator==(const Placement &o) const { return area == o.area && x == o.x && y == o.y; }
    };
    const std::vector<QRect> &placed();

    std::vector<Bar> bars_;  // one a bin, as shown
    std::vector<QRect> placed_;  // their pixels, under the axes as placedFor_
    Placement placedFor_;
    QList<QCPAbstractItem *> marks_;
    std::vector<HistogramMark> shownMarks_;
    QCPLayer *marksLayer_ = nullptr;
};
