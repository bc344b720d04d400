// A line of text above figures that follow a loop: it changes at every
// refresh, so it keeps a line's size whatever it says (a new text asks no
// new layout of its window), draws itself from tiles (tile_text.h) and
// repaints only where a new text differs ("737 frames" after "724 frames":
// two digits). Tab reaches it, and a screen reader reads its text as the
// label's name.
#pragma once

#include "platform/tile_text.h"

#include <QLabel>

#include <memory>

class CaptionLabel : public QLabel {
public:
    explicit CaptionLabel(QWidget *parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The label's text; use these, not QLabel's own text, which would
    // repaint the whole line at every change.
    void ShowText(const QString &text);
    const QString &Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TileText &tiles();
    bool fromTiles(const QString &text);  // drawn from tiles, else as Qt draws text
    QRect textBox() const;

    std::unique_ptr<TileText> tiles_;  // in the label's font; made when first needed
    QString text_;
};
