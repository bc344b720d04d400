/*
 * Formats a number to a fixed count of decimals and paints that text without a style or a text
 * layout. setNumber keeps the text and asks for a repaint only when the text differs; paintEvent
 * fills the box and hands over to drawFromGlyphs, with drawText as the fallback. The glyph table
 * is filled at the first paint and again after a font change, and an invalid rawFont_ is the mark
 * that it must be rebuilt.
 */
#include "platform/numeric_indicator.h"

#include "platform/accessibility.h"

#include <QAccessible>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cstring>

NumericIndicator::NumericIndicator(int decimals, QWidget *parent)
    : QWidget(parent), decimals_(std::clamp(decimals, 0, kMaxDecimals)) {
    // Qt does not clear the background under this attribute, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setNumber(0.0);
}

void NumericIndicator::setNumber(double value) {
    const QString text = QString::number(value, 'f', decimals_);
    if (text == text_) return;  // only a change is worth a repaint and an announcement
    text_ = text;
    update();
    if (AccessibilityListening()) {
        QAccessibleValueChangeEvent event(this, shownNumber());
        NotifyAccessibility(&event);
    }
}

QSize NumericIndicator::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // The 10 pixels are the side margins of paintEvent, 4 on the left and 6 on the right.
    return {metrics.horizontalAdvance(text_) + 10, metrics.height() + 4};
}

void NumericIndicator::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // A one-pixel frame round a flat box: two fills, a plain copy each,
    // where a drawn outline goes through the stroker.
    p.fillRect(rect(), QColor(0xA8, 0xB0, 0xBA));
    p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(0xF2, 0xF4, 0xF7));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect box = rect().adjusted(4, 0, -6, 0);
    if (!drawFromGlyphs(p, box)) p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text_);
}

void NumericIndicator::changeEvent(QEvent *event) {
    // Glyph indexes and advances belong to one font, so the old ones would draw wrong shapes in a
    // new one.
    if (event->type() == QEvent::FontChange) rawFont_ = QRawFont();
    QWidget::changeEvent(event);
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
    runGlyphs_.clear();
    runPositions_.clear();
    qreal x = 0;
    for (const QChar c : text_) {
        // The position in kGlyphChars is the table index: "-1.5" gives 10, 1, 11, 5. A text such
        // as "nan" returns false and goes to drawText.
        const char *at = c.unicode() < 128 ? std::strchr(kGlyphChars, c.toLatin1()) : nullptr;
        if (!at || *at == '\0') return false;
        const auto i = static_cast<std::size_t>(at - kGlyphChars);
        runGlyphs_.append(glyphs_[i]);
        runPositions_.append(QPointF(x, 0));
        x += advances_[i];
    }
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(runGlyphs_);
    run.setPositions(runPositions_);
    // Where drawText puts a line right-aligned and centred: its baseline
    // one ascent below the top of a line box centred in the box.
    const qreal lineHeight = rawFont_.ascent() + rawFont_.descent();
    // x is now the width of the whole text, so the run ends at the right edge.
    painter.drawGlyphRun(QPointF(box.right() - x, box.top() + (box.height() - lineHeight) / 2 + rawFont_.ascent()),
                         run);
    return true;
}
