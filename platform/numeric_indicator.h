// A numeric readout: a number drawn right-aligned in a flat box. Readouts
// change with every run frame, so they paint themselves in a few calls
// instead of through a spin box and the style machinery. Screen readers get
// the number shown (accessibility.h), and hear of every change.
#pragma once

#include <QLabel>

#include <cfloat>

class NumericIndicator : public QLabel {
    Q_OBJECT
public:
    // Digits after the point, cut to 0..kMaxDecimals as a spin box cuts them.
    static constexpr int kMaxDecimals = DBL_MAX_10_EXP + DBL_DIG;

    NumericIndicator(int decimals, QWidget *parent = nullptr);
    int decimals() const { return decimals_; }
    void setNumber(double value);
    // The number as shown, rounded to the readout's decimals.
    double shownNumber() const { return text().toDouble(); }

    // The range of the value type, for assistive technology.
    void setRange(double min, double max) { min_ = min; max_ = max; }
    double minimum() const { return min_; }
    double maximum() const { return max_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int decimals_;
    double min_ = 0.0, max_ = 0.0;
};
