// A numeric readout: a number drawn right-aligned in a flat box. Readouts
// change with every run frame, so they paint themselves in a few calls
// instead of through a spin box and the style machinery.
#pragma once

#include <QLabel>

class NumericIndicator : public QLabel {
    Q_OBJECT
public:
    NumericIndicator(int decimals, QWidget *parent = nullptr);
    void setNumber(double value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int decimals_;
};
