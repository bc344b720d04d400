#include "platform/caption_label.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

CaptionLabel::CaptionLabel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::TabFocus);
}

// A line high and as wide as its window makes it: no width of its own.
QSize CaptionLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), fontMetrics().height() + 2 + m.top() + m.bottom()};
}

QSize CaptionLabel::minimumSizeHint() const { return sizeHint(); }

TileText &CaptionLabel::tiles() {
    if (!tiles_) tiles_ = std::make_unique<TileText>(font());
    return *tiles_;
}

// Tiles are pixels of the screen's size: on a denser screen, or for a
// character the font lacks, the text is drawn as Qt draws it.
bool CaptionLabel::fromTiles(const QString &text) { return devicePixelRatioF() == 1.0 && tiles().covers(text); }

QRect CaptionLabel::textBox() const { return contentsRect().adjusted(1, 1, -1, -1); }  // room for the focus frame

void CaptionLabel::ShowText(const QString &text) {
    if (text == text_) return;
    QRect changed = textBox();
    if (fromTiles(text_) && fromTiles(text)) {
        const auto [from, to] = tiles().changedSpan(text_, text);
        changed = QRect(changed.left() + from, changed.top(), to - from, changed.height()) & changed;
    }
    text_ = text;
    setAccessibleName(text);
    update(changed);
}

void CaptionLabel::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    const QColor foreground = palette().color(group, QPalette::WindowText), background = palette().color(group, QPalette::Window);
    const QRect box = textBox();
    if (fromTiles(text_)) {
        tiles().draw(painter, box, 0, text_, foreground, background, event->rect());
    } else {
        painter.fillRect(box, background);
        painter.setPen(foreground);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
    }
    if (!hasFocus()) return;
    painter.setPen(palette().color(group, QPalette::Highlight));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CaptionLabel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) tiles_.reset();
    QLabel::changeEvent(event);
}
