// A line of text above figures that follow a loop: it changes at every
// refresh, so it keeps a line's size whatever it says (a new text asks no
// new layout of its window) and draws itself from tiles (tile_text.h).
// Tab reaches it, and a screen reader reads it as a label.
#pragma once

#include "platform/tile_text.h"

#include <QLabel>

#include <memory>

class CaptionLabel : public QLabel {
public:
    explicit CaptionLabel(QWidget *parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<TileText> tiles_;  // in the label's font; made when first needed
};
