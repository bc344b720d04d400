#include "platform/numeric_indicator.h"

#include <QPainter>

#include <algorithm>

NumericIndicator::NumericIndicator(int decimals, QWidget *parent)
    : QLabel(parent), decimals_(std::clamp(decimals, 0, kMaxDecimals)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setNumber(0.0);
}

void NumericIndicator::setNumber(double value) {
    const QString text = QString::number(value, 'f', decimals_);
    if (text != this->text()) setText(text);  // QLabel repaints only on a change
}

void NumericIndicator::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF2, 0xF4, 0xF7));
    p.setPen(QColor(0xA8, 0xB0, 0xBA));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(rect().adjusted(4, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, text());
}
