// One table of figures in the figures window, read-only. A cell is named
// for a screen reader by its row and column ("Left edge [pixel], mean:
// 412.500"); Ctrl+C copies all the figures rather than one cell.
//
// The figures change twice a second while a loop runs, some thirty cells
// at a time, so the table paints its cells itself: each cell's text is laid
// out once when it changes, and a repaint draws it from the characters'
// tiles (tile_text.h), its background with it. Through the item
// view's delegate and style, the same repaint cost as much as a run frame
// does. The items stay what keyboard and screen readers go through.
#pragma once

#include "platform/figure_table.h"
#include "platform/tile_text.h"

#include <QStaticText>
#include <QStringList>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FiguresTable : public QTableWidget {
public:
    FiguresTable(QWidget *parent, std::function<void()> copy);

    // Shows the table; only cells whose text changed are set and repainted.
    void Show(const FigureTable &table);

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;

private:
    class Item;
    // A cell's text as painted, laid out when it changes.
    struct PaintedText {
        QString text;
        bool fromTiles = false;  // else shaped, for a character the font lacks
        QStaticText shaped;
        int width = 0;
    };
    void Lay(PaintedText &cell);
    // What every cell of one repaint shares.
    struct CellLook {
        QColor background, text, selectedBackground, selectedText;
        int margin;           // either side of the text
        bool onePixelRatio;   // tiles fit the screen's pixels
        bool focused;         // the table has the keyboard
        QModelIndex current;  // framed while focused
    };
    void PaintCell(QPainter &painter, const CellLook &look, int row, int column, const QRect &area, const QRect &part,
                   bool withGrid);
    QRect ChangedPixels(int row, int column, const PaintedText &before, const PaintedText &after) const;
    int NeededWidth(int textWidth) const;

    std::function<void()> copy_;
    std::string title_;
    std::vector<std::vector<std::string>> rows_;  // the values as last shown, without the names
    std::vector<std::string> columnNames_, rowNames_;  // the titles as last given
    QStringList columnTitles_, rowTitles_;        // as the headers show them
    std::vector<PaintedText> painted_;            // row by row
    std::unique_ptr<TileText> tiles_;             // in the table's font; made when first needed
};
