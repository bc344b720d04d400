// A numeric readout: a number drawn right-aligned in a flat box. Readouts
// change with every run frame, so they paint themselves in a few calls
// instead of through a spin box and the style machinery.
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int decimals_;
};
