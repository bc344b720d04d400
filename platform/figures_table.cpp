#include "platform/figures_table.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
QString Text(const std::string &utf8) { return QString::fromStdString(utf8); }

// The room a cell leaves either side of its text, as the style's item
// views leave it.
int TextMargin(const QWidget *view) { return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1; }
}  // namespace

// A figure, read to a screen reader with its row and column: the name is
// made when asked for, so a new value is one change of the item, not two.
class FiguresTable::Item : public QTableWidgetItem {
public:
    QVariant data(int role) const override {
        const auto *table = static_cast<const FiguresTable *>(tableWidget());
        if (role != Qt::AccessibleTextRole || !table) return QTableWidgetItem::data(role);
        const int r = row(), c = column();
        return table->rowTitles_.value(r) + QStringLiteral(", ") + table->columnTitles_.value(c) +
               QStringLiteral(": ") + text();
    }
};

FiguresTable::FiguresTable(QWidget *parent, std::function<void()> copy) : QTableWidget(parent), copy_(std::move(copy)) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);  // Tab goes on to the next control; arrows move between cells
    setWordWrap(false);
    // Sized when a wider value comes (Show), not by the headers at every
    // cell that changes: there each change measured every row and column.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The viewport paints every pixel it is asked for (paintEvent): the
    // background is not filled beneath a changed value first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void FiguresTable::Show(const FigureTable &table) {
    const int rows = static_cast<int>(table.rows.size());
    const int columns = std::max<int>(0, static_cast<int>(table.columns.size()) - 1);
    const bool reshaped = rowCount() != rows || columnCount() != columns;
    if (reshaped) {
        setRowCount(rows);
        setColumnCount(columns);
        rows_.assign(static_cast<std::size_t>(rows), {});
        painted_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), {});
    }
    if (table.title != title_) setAccessibleName(Text(title_ = table.title));
    // New titles change what every cell is called; the same titles are not
    // made again.
    static const std::string kNone;
    const auto rowName = [&table](std::size_t r) -> const std::string & {
        return table.rows[r].empty() ? kNone : table.rows[r][0];
    };
    bool retitled = reshaped || table.columns != columnNames_ || rowNames_.size() != table.rows.size();
    for (std::size_t r = 0; !retitled && r < table.rows.size(); ++r) retitled = rowName(r) != rowNames_[r];
    if (retitled) {
        columnNames_ = table.columns;
        std::vector<std::string> rowNames;
        for (std::size_t r = 0; r < table.rows.size(); ++r) rowNames.push_back(rowName(r));
        rowNames_ = rowNames;
        QStringList columnTitles, rowTitles;
        for (int c = 0; c < columns; ++c) columnTitles << Text(table.columns[static_cast<std::size_t>(c) + 1]);
        for (const std::string &name : rowNames) rowTitles << Text(name);
        if (columnTitles != columnTitles_) setHorizontalHeaderLabels(columnTitles_ = columnTitles);
        if (rowTitles != rowTitles_) setVerticalHeaderLabels(rowTitles_ = rowTitles);
    }
    std::vector<int> widths(static_cast<std::size_t>(columns), 0);  // what new texts need, where more than given
    std::vector<QRect> changed;  // asked for at once: each ask of its own costs as much as painting it
    for (int r = 0; r < rows; ++r) {
        const std::vector<std::string> &row = table.rows[static_cast<std::size_t>(r)];

        std::vector<std::string> &shown = rows_[static_cast<std::size_t>(r)];
        shown.resize(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const std::size_t at = static_cast<std::size_t>(c) + 1;
            const std::string &value = at < row.size() ? row[at] : kNone;
            std::string &was = shown[static_cast<std::size_t>(c)];
            if (!retitled && was == value) continue;  // no change to paint or announce
            was = value;
            PaintedText &cell = painted_[static_cast<std::size_t>(r * columns + c)];
            const PaintedText before = cell;
            cell.text = Text(value);
            Lay(cell);
            QTableWidgetItem *item = this->item(r, c);
            if (!item) setItem(r, c, item = new Item);
            item->setText(cell.text);
            if (!retitled) {
                const QRect span = ChangedPixels(r, c, before, cell);
                if (!span.isEmpty()) changed.push_back(span);
            }
            const int needed = NeededWidth(cell.width);
            if (needed > columnWidth(c)) widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)], needed);
        }
    }
    if (retitled) viewport()->update();
    else if (!changed.empty()) {
        // The spans come row by row and left to right, a row's all as high
        // as its cells, and the grid line between two cells keeps them
        // apart: the banded order a region is made of, without merging.
        QRegion region;
        region.setRects(changed.data(), static_cast<int>(changed.size()));
        viewport()->update(region);
    }
    if (reshaped) {
        resizeRowsToContents();
        resizeColumnsToContents();
    } else {
        // A column grows to a value that came wider than it, and nothing is
        // measured: measuring every cell cost more than drawing them.
        for (int c = 0; c < columns; ++c)
            if (widths[static_cast<std::size_t>(c)] > columnWidth(c)) setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    }
    if (!currentItem() && rows > 0 && columns > 0) setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
}

void FiguresTable::Lay(PaintedText &cell) {
    if (!tiles_) tiles_ = std::make_unique<TileText>(font());
    cell.fromTiles = tiles_->covers(cell.text);
    if (cell.fromTiles) {
        cell.width = tiles_->width(cell.text);
        cell.shaped = QStaticText();
    } else {
        cell.shaped = QStaticText(cell.text);
        cell.shaped.setTextFormat(Qt::PlainText);
        cell.shaped.prepare(QTransform(), font());
        cell.width = static_cast<int>(std::ceil(cell.shaped.size().width()));
    }
}

// As the item views size a cell for its text.
int FiguresTable::NeededWidth(int textWidth) const { return textWidth + 2 * TextMargin(this); }

QSize FiguresTable::sizeHint() const {
    // All rows in view, no scroll bar: the tables are a few rows each.
    int height = horizontalHeader()->height() + 2 * frameWidth();
    for (int r = 0; r < rowCount(); ++r) height += rowHeight(r);
    return {QTableWidget::sizeHint().width(), height};
}

void FiguresTable::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Copy)) {
        copy_();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void FiguresTable::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        tiles_.reset();
        for (PaintedText &cell : painted_) Lay(cell);
    }
    QTableWidget::changeEvent(event);
}

// The items' changes reach assistive technology as the view tells them;
// the view's repaint of the whole cell and its new measure of the table
// (at every change, for a table sized to its contents) are left out: Show
// repaints what changed, and sizes the columns.
void FiguresTable::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &) {
    if (!QAccessible::isActive()) return;
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
    event.setFirstRow(topLeft.row());
    event.setFirstColumn(topLeft.column());
    event.setLastRow(bottomRight.row());
    event.setLastColumn(bottomRight.column());
    QAccessible::updateAccessibility(&event);
}

// A value changes its digits from the first that differs on: only those
// are painted anew.
QRect FiguresTable::ChangedPixels(int row, int column, const PaintedText &before, const PaintedText &after) const {
    const int grid = showGrid() ? 1 : 0;  // as visualRect, without the look-up of the model's index
    const QRect inner(columnViewportPosition(column), rowViewportPosition(row), columnWidth(column) - grid,
                      rowHeight(row) - grid);
    if (inner.isEmpty() || !before.fromTiles || !after.fromTiles) return inner;
    const auto [from, to] = tiles_->changedSpan(before.text, after.text);
    const int x = inner.left() + TextMargin(this);
    return QRect(x + from, inner.top(), to - from, inner.height()) & inner;
}

// The cells the event asks for, each filled and its text drawn, and the
// rest of the viewport in its background.
void FiguresTable::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const int columns = columnCount();
    if (rowCount() == 0 || columns == 0 || painted_.size() != static_cast<std::size_t>(rowCount() * columns)) {
        for (const QRect &r : event->region()) painter.fillRect(r, viewport()->palette().brush(viewport()->backgroundRole()));
        return;
    }
    const QRect bound = event->rect();
    const int firstRow = std::max(0, rowAt(bound.top())), firstColumn = std::max(0, columnAt(bound.left()));
    int lastRow = rowAt(bound.bottom()), lastColumn = columnAt(bound.right());
    if (lastRow < 0) lastRow = rowCount() - 1;
    if (lastColumn < 0) lastColumn = columns - 1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    painter.setPen(QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this))));
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const CellLook look{palette().color(group, QPalette::Base),
                        palette().color(group, QPalette::Text),
                        palette().color(group, QPalette::Highlight),
                        palette().color(group, QPalette::HighlightedText),
                        TextMargin(this),
                        devicePixelRatioF() == 1.0,
                        hasFocus(),
                        currentIndex()};
    // A refresh asks for the changed spans, each inside one cell short of
    // its grid: painted as that cell's part, without a walk over every cell.
    const auto cellArea = [this](int r, int c) {
        return QRect(columnViewportPosition(c), rowViewportPosition(r), columnWidth(c), rowHeight(r));
    };
    const auto insideOneCell = [&](const QRect &part) {
        const int r = rowAt(part.top()), c = columnAt(part.left());
        return r >= 0 && c >= 0 && cellArea(r, c).adjusted(0, 0, -1, -1).contains(part);
    };
    if (std::all_of(event->region().begin(), event->region().end(), insideOneCell)) {
        for (const QRect &part : event->region()) {
            const int r = rowAt(part.top()), c = columnAt(part.left());
            PaintCell(painter, look, r, c, cellArea(r, c), part, false);
        }
        return;
    }
    const QRect cells(QPoint(columnViewportPosition(0), rowViewportPosition(0)),
                      QPoint(columnViewportPosition(columns - 1) + columnWidth(columns - 1) - 1,
                             rowViewportPosition(rowCount() - 1) + rowHeight(rowCount() - 1) - 1));
    const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
    for (const QRect &r : event->region() - cells) painter.fillRect(r, background);
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const QRect area(columnViewportPosition(c), rowViewportPosition(r), columnWidth(c), rowHeight(r));
            if (!event->region().intersects(area)) continue;
            const QRect right(area.right(), area.top(), 1, area.height()), bottom(area.left(), area.bottom(), area.width(), 1);
            PaintCell(painter, look, r, c, area, (event->region() & area).boundingRect(),
                      event->region().intersects(right) || event->region().intersects(bottom));
        }
    }
}

// As the item views draw a cell: its fill (the highlight when selected),
// the grid along its right and bottom edges, its text from the left
// margin and centred upright, cut off where it does not fit, and the
// focus frame on the current cell.
void FiguresTable::PaintCell(QPainter &painter, const CellLook &look, int row, int column, const QRect &area,
                             const QRect &part, bool withGrid) {
    const QModelIndex index = model()->index(row, column);
    const bool selected = selectionModel()->isSelected(index);
    const QColor &background = selected ? look.selectedBackground : look.background;
    const QColor &foreground = selected ? look.selectedText : look.text;
    const QRect inner = area.adjusted(0, 0, -1, -1);  // less the grid
    // The grid stays as it is while a value changes: drawn only when the
    // repaint reaches it.
    if (withGrid) {
        painter.drawLine(area.topRight(), area.bottomRight());
        painter.drawLine(area.bottomLeft(), area.bottomRight());
    }

    const PaintedText &cell = painted_[static_cast<std::size_t>(row * columnCount() + column)];
    const int margin = look.margin;
    // Tiles are pixels of the screen's size: on a denser screen the text is
    // drawn as Qt draws it.
    if (cell.fromTiles && look.onePixelRatio) {
        tiles_->draw(painter, inner, margin, cell.text, foreground, background, part);
    } else {
        painter.fillRect(inner, background);
        const QPen grid = painter.pen();
        painter.save();
        painter.setClipRect(inner.adjusted(margin, 0, -margin, 0));
        painter.setPen(foreground);
        if (cell.fromTiles)
            painter.drawText(inner.adjusted(margin, 0, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter, cell.text);
        else
            painter.drawStaticText(QPointF(inner.left() + margin, inner.top() + (inner.height() - cell.shaped.size().height()) / 2),
                                   cell.shaped);
        painter.restore();
        painter.setPen(grid);
    }

    // The current cell's frame while the table has the focus: a line of the
    // highlight round it, four fills. The style's frame (a rounded outline
    // with a gradient, drawn smooth) cost more than all the figures.
    if (look.focused && index == look.current) {
        const QColor &frame = look.selectedBackground;
        painter.fillRect(inner.left(), inner.top(), inner.width(), 1, frame);
        painter.fillRect(inner.left(), inner.bottom(), inner.width(), 1, frame);
        painter.fillRect(inner.left(), inner.top(), 1, inner.height(), frame);
        painter.fillRect(inner.right(), inner.top(), 1, inner.height(), frame);
    }
}
