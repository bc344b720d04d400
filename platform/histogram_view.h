// A histogram of equal bars with marked values (a setpoint, limits), drawn
// as the panels' plots are: the axes and the marks kept as a picture, and
// at each refresh only the strips where bars grew or shrank painted anew.
// The bars are two fills each, drawn by the view itself: as plot items,
// describing and drawing them cost more than all the figures beside.
#pragma once

#include "platform/graph_view.h"

#include <string>
#include <vector>

struct HistogramMark {
    double x = 0;
    std::string name;  // written beside its line
    int color = 0;     // 0xRRGGBB
};

// Bars of equal width side by side from `first`; all texts UTF-8.
struct HistogramContent {
    std::string axis;         // the horizontal axis's title
    double first = 0, width = 1;
    std::vector<double> counts;
    std::vector<HistogramMark> marks;
    std::string description;  // what a screen reader says of it
};

class HistogramView : public PlotView {
public:
    explicit HistogramView(QWidget *parent = nullptr);
    void showContent(const HistogramContent &h);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Bar {
        double left = 0, right = 0, count = 0;
    };
    void showMarks(const std::vector<HistogramMark> &marks);
    QRect barArea() const;
    QRect pixels(const Bar &bar, const QRect &area) const;  // where it is drawn in area, or an empty rectangle

    std::vector<Bar> bars_;  // one a bin, as shown
    QList<QCPAbstractItem *> marks_;
    std::vector<HistogramMark> shownMarks_;
    QCPLayer *marksLayer_ = nullptr;
};
