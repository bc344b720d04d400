#include "platform/numeric_indicator.h"

#include "platform/accessibility.h"

#include <QAccessible>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cstring>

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
    const QRect box = rect().adjusted(4, 0, -6, 0);
    if (!drawFromGlyphs(p, box)) p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text());
}

void NumericIndicator::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) rawFont_ = QRawFont();
    QLabel::changeEvent(event);
}

bool NumericIndicator::drawFromGlyphs(QPainter &painter, const QRectF &box) {
    if (!rawFont_.isValid()) {
        rawFont_ = QRawFont::fromFont(font());
        const QList<quint32> indexes = rawFont_.glyphIndexesForString(QString::fromLatin1(kGlyphChars));
        if (!rawFont_.isValid() || indexes.size() != static_cast<qsizetype>(kGlyphCount)) {
            rawFont_ = QRawFont();
            return false;
        }
        const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(indexes);
        for (std::size_t i = 0; i < kGlyphCount; ++i) {
            glyphs_[i] = indexes[static_cast<qsizetype>(i)];
            advances_[i] = advances[static_cast<qsizetype>(i)].x();
        }
    }
    const QString shown = text();
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(shown.size());
    positions.reserve(shown.size());
    qreal x = 0;
    for (const QChar c : shown) {
        const char *at = c.unicode() < 128 ? std::strchr(kGlyphChars, c.toLatin1()) : nullptr;
        if (!at || *at == '\0') return false;
        const auto i = static_cast<std::size_t>(at - kGlyphChars);
        indexes.append(glyphs_[i]);
        positions.append(QPointF(x, 0));
        x += advances_[i];
    }
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    // Where drawText puts a line right-aligned and centred: its baseline
    // one ascent below the top of a line box centred in the box.
    const qreal lineHeight = rawFont_.ascent() + rawFont_.descent();
    painter.drawGlyphRun(QPointF(box.right() - x, box.top() + (box.height() - lineHeight) / 2 + rawFont_.ascent()),
                         run);
    return true;
}
