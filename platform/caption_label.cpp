#include "platform/caption_label.h"

#include <QEvent>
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

void CaptionLabel::paintEvent(QPaintEvent *event) {
    if (!tiles_) tiles_ = std::make_unique<TileText>(font());
    // Tiles are pixels of the screen's size: on a denser screen, or for a
    // character the font lacks, the label draws itself.
    if (devicePixelRatioF() != 1.0 || !tiles_->covers(text())) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    const QRect box = contentsRect().adjusted(1, 1, -1, -1);  // room for the focus frame
    tiles_->draw(painter, box, 0, text(), palette().color(group, QPalette::WindowText),
                 palette().color(group, QPalette::Window));
    if (!hasFocus()) return;
    painter.setPen(palette().color(group, QPalette::Highlight));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CaptionLabel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) tiles_.reset();
    QLabel::changeEvent(event);
}
