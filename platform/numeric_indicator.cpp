#include "platform/numeric_indicator.h"

#include "platform/accessibility.h"

#include <QAccessible>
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
    if (text == this->text()) return;  // only a change is worth a repaint and an announcement
    setText(text);
    // The label's text is not its accessible name (that is the caption), so
    // Qt announces nothing of its own.
    if (AccessibilityListening()) {
        QAccessibleValueChangeEvent event(this, shownNumber());
        NotifyAccessibility(&event);
    }
}

void NumericIndicator::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF2, 0xF4, 0xF7));
    p.setPen(QColor(0xA8, 0xB0, 0xBA));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(rect().adjusted(4, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, text());
}
