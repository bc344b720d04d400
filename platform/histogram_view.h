// A histogram of equal bars with marked values (a setpoint, limits), drawn
// as the panels' plots are: the axes and the marks kept as a picture, and
// only the bars that grew or shrank painted anew at each refresh.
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

private:
    void showMarks(const std::vector<HistogramMark> &marks);

    std::vector<QCPItemRect *> bars_;  // kept for reuse; those past the counts hidden
    QList<QCPAbstractItem *> marks_;
    std::vector<HistogramMark> shownMarks_;
    QCPLayer *marksLayer_ = nullptr;
};
