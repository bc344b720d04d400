#include "platform/figures_window.h"

#include "platform/panel_model.h"
#include "platform/rgb.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <map>
#include <utility>

namespace {

QString Text(const std::string &utf8) { return QString::fromStdString(utf8); }

// One table of figures, read-only; a cell is named for a screen reader by
// its row and column ("Left edge [pixel], mean: 412.500"). Ctrl+C copies
// all the figures rather than one cell.
class FiguresTable : public QTableWidget {
public:
    FiguresTable(QWidget *parent, std::function<void()> copy) : QTableWidget(parent), copy_(std::move(copy)) {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setTabKeyNavigation(false);  // Tab goes on to the next control; arrows move between cells
        setWordWrap(false);
        // Sized once a refresh (Show), not by the headers at every cell that
        // changes: there each change measured every row and column again.
        horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setStretchLastSection(true);
        setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    }

    void Show(const FigureTable &table) {
        const int rows = static_cast<int>(table.rows.size());
        const int columns = std::max<int>(0, static_cast<int>(table.columns.size()) - 1);
        const bool reshaped = rowCount() != rows || columnCount() != columns;
        if (reshaped) {
            setRowCount(rows);
            setColumnCount(columns);
        }
        bool changed = reshaped, wider = false;
        setAccessibleName(Text(table.title));
        QStringList columnTitles, rowTitles;
        for (int c = 0; c < columns; ++c) columnTitles << Text(table.columns[static_cast<std::size_t>(c) + 1]);
        for (int r = 0; r < rows; ++r) {
            const std::vector<std::string> &row = table.rows[static_cast<std::size_t>(r)];
            const QString name = row.empty() ? QString() : Text(row[0]);
            rowTitles << name;
            for (int c = 0; c < columns; ++c) {
                const std::size_t at = static_cast<std::size_t>(c) + 1;
                const QString value = at < row.size() ? Text(row[at]) : QString();
                const QString spoken = name + QStringLiteral(", ") + columnTitles[c] + QStringLiteral(": ") + value;
                QTableWidgetItem *cell = item(r, c);
                if (!cell) setItem(r, c, cell = new QTableWidgetItem);
                if (cell->data(Qt::AccessibleTextRole).toString() == spoken) continue;  // no change to announce
                cell->setText(value);
                cell->setData(Qt::AccessibleTextRole, spoken);
                changed = true;
                if (!wider) wider = NeedsMoreRoom(c, value);
            }
        }
        if (!changed) return;
        if (columnTitles != columnTitles_) setHorizontalHeaderLabels(columnTitles_ = columnTitles);
        if (rowTitles != rowTitles_) setVerticalHeaderLabels(rowTitles_ = rowTitles);
        if (reshaped) resizeRowsToContents();
        // Measured anew only when a value came that is wider than its
        // column: measuring every cell at each refresh cost more than
        // drawing the ones that changed.
        if (reshaped || wider) resizeColumnsToContents();
        if (!currentItem() && rows > 0 && columns > 0) setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    }

    QSize sizeHint() const override {
        // All rows in view, no scroll bar: the tables are a few rows each.
        int height = horizontalHeader()->height() + 2 * frameWidth();
        for (int r = 0; r < rowCount(); ++r) height += rowHeight(r);
        return {QTableWidget::sizeHint().width(), height};
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->matches(QKeySequence::Copy)) {
            copy_();
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }

private:
    bool NeedsMoreRoom(int column, const QString &value) const {
        const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        return fontMetrics().horizontalAdvance(value) + margin > columnWidth(column) ||
               horizontalHeader()->sectionSize(column) == 0;
    }

    std::function<void()> copy_;
    QStringList columnTitles_, rowTitles_;  // as the headers show them
};

class FiguresWindowWidget : public QWidget {
public:
    FiguresWindowWidget(QWidget *parent, const std::string &title, const std::string &resetText, FiguresSource source)
        : QWidget(parent, Qt::Window), source_(std::move(source)), caption_(new QLabel(this)),
          plot_(new QCustomPlot(this)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(Text(title));
        setAccessibleName(Text(title));

        auto *layout = new QVBoxLayout(this);
        caption_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        caption_->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(caption_);
        tablesLayout_ = new QVBoxLayout;
        layout->addLayout(tablesLayout_);

        // The bars draw on a layer with a buffer of their own: while the
        // axes and the marks stay, a refresh redraws only them.
        plot_->addLayer(QStringLiteral("bars"), plot_->layer(QStringLiteral("main")), QCustomPlot::limAbove);
        barsLayer_ = plot_->layer(QStringLiteral("bars"));
        barsLayer_->setMode(QCPLayer::lmBuffered);
        bars_ = new QCPBars(plot_->xAxis, plot_->yAxis);
        bars_->setLayer(barsLayer_);
        bars_->setPen(QPen(QColor(0x80, 0x00, 0x00)));
        bars_->setBrush(QColor(0xFF, 0x40, 0x40));
        bars_->setWidthType(QCPBars::wtPlotCoords);
        plot_->yAxis->setLabel(tr("frames"));
        plot_->setMinimumHeight(180);
        plot_->setFocusPolicy(Qt::TabFocus);  // so that the keyboard reaches what it says
        layout->addWidget(plot_, 1);

        auto *reset = new QPushButton(Text(resetText), this);
        auto *copyAll = new QPushButton(tr("Copy &all"), this);
        auto *save = new QPushButton(tr("&Save as CSV..."), this);
        auto *close = new QPushButton(tr("&Close"), this);
        connect(reset, &QPushButton::clicked, this, [this] {
            if (source_.reset) source_.reset();
            Refresh(true);
        });
        connect(copyAll, &QPushButton::clicked, this, [this] { Copy(); });
        connect(save, &QPushButton::clicked, this, [this] {
            if (source_.save) source_.save();
        });
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
        new QShortcut(QKeySequence::Copy, this, this, [this] { Copy(); });

        buttons_ = {reset, copyAll, save, close};
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(reset);
        buttons->addStretch();
        buttons->addWidget(copyAll);
        buttons->addWidget(save);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        resize(640, 620);

        timer_.setInterval(kFiguresRefreshMs);
        connect(&timer_, &QTimer::timeout, this, [this] { Refresh(false); });
        Refresh(true);
    }

    void FocusFirstTable() {
        if (!tables_.empty()) tables_.front()->setFocus(Qt::OtherFocusReason);
    }

protected:
    void showEvent(QShowEvent *event) override {
        Refresh(false);
        timer_.start();
        QWidget::showEvent(event);
    }
    void hideEvent(QHideEvent *event) override {
        timer_.stop();
        QWidget::hideEvent(event);
    }

private:
    void Copy() {
        if (source_.text) QApplication::clipboard()->setText(Text(source_.text()));
    }

    void Refresh(bool always) {
        const std::uint64_t generation = source_.generation ? source_.generation() : 0;
        if (!always && shown_ && generation == generation_) return;
        shown_ = true;
        generation_ = generation;
        const FiguresContent content = source_.content ? source_.content() : FiguresContent{};
        caption_->setText(Text(content.caption));
        caption_->setAccessibleName(Text(content.caption));
        if (tables_.size() < content.tables.size()) {
            while (tables_.size() < content.tables.size()) {
                auto *table = new FiguresTable(this, [this] { Copy(); });
                tablesLayout_->addWidget(table);
                tables_.push_back(table);
            }
            KeepTabOrder();
        }
        for (std::size_t i = 0; i < tables_.size(); ++i) {
            tables_[i]->setVisible(i < content.tables.size());
            if (i < content.tables.size()) tables_[i]->Show(content.tables[i]);
        }
        ShowHistogram(content.histogram);
    }

    // Tab goes top to bottom as the window reads, whenever the widgets came.
    void KeepTabOrder() {
        QWidget *previous = caption_;
        for (QWidget *next : tables_) QWidget::setTabOrder(std::exchange(previous, next), next);
        QWidget::setTabOrder(std::exchange(previous, plot_), plot_);
        for (QWidget *next : buttons_) QWidget::setTabOrder(std::exchange(previous, next), next);
    }

    void ShowHistogram(const HistogramContent &h) {
        QVector<double> keys, values;
        double highest = 0;
        for (std::size_t i = 0; i < h.counts.size(); ++i) {
            keys << h.first + h.width * (static_cast<double>(i) + 0.5);
            values << h.counts[i];
            highest = std::max(highest, h.counts[i]);
        }
        bars_->setWidth(h.width);
        bars_->setData(keys, values, true);
        // The marks (setpoint, limits) are made anew only when they moved.
        const auto same = [](const HistogramMark &a, const HistogramMark &b) {
            return a.x == b.x && a.name == b.name && a.color == b.color;
        };
        const bool marksMoved = !std::equal(h.marks.begin(), h.marks.end(), shownMarks_.begin(), shownMarks_.end(), same);
        if (marksMoved) {
            for (QCPAbstractItem *item : marks_) plot_->removeItem(item);
            marks_.clear();
            shownMarks_ = h.marks;
        }
        double left = h.first, right = h.first + h.width * static_cast<double>(h.counts.size());
        for (const HistogramMark &mark : h.marks) {
            left = std::min(left, mark.x);
            right = std::max(right, mark.x);
            if (!marksMoved) continue;
            const QColor color = Rgb(mark.color);
            auto *line = new QCPItemStraightLine(plot_);
            line->point1->setCoords(mark.x, 0);
            line->point2->setCoords(mark.x, 1);
            line->setPen(QPen(color, 2));
            auto *label = new QCPItemText(plot_);
            label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            label->position->setCoords(mark.x, 0.02);
            label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setText(Text(mark.name));
            label->setColor(color);
            marks_ << line << label;
        }
        const double margin = std::max(1.0, (right - left) * 0.05);
        const QCPRange xRange(left - margin, right + margin);
        // The count axis keeps its top while the highest bar fits under it
        // and fills more than a third of it: a run's bars grow a little at
        // each refresh, and the axes are redrawn only when they must.
        double yTop = plot_->yAxis->range().upper;
        if (highest * 1.05 > yTop || highest * 3 < yTop || yTop < 1.0) yTop = std::max(1.0, highest * 1.5);
        const bool axesMoved = marksMoved || xRange != plot_->xAxis->range() || yTop != plot_->yAxis->range().upper ||
                               Text(h.axis) != plot_->xAxis->label();
        plot_->xAxis->setRange(xRange);
        plot_->yAxis->setRange(0, yTop);
        plot_->xAxis->setLabel(Text(h.axis));
        plot_->setAccessibleName(tr("Histogram: %1").arg(Text(h.axis)));
        plot_->setAccessibleDescription(Text(h.description));
        if (axesMoved) plot_->replot(QCustomPlot::rpQueuedReplot);
        else barsLayer_->replot();
    }

    FiguresSource source_;
    QLabel *caption_;
    QVBoxLayout *tablesLayout_ = nullptr;
    std::vector<FiguresTable *> tables_;
    QCustomPlot *plot_;
    QCPBars *bars_ = nullptr;
    QCPLayer *barsLayer_ = nullptr;
    QList<QCPAbstractItem *> marks_;
    std::vector<HistogramMark> shownMarks_;
    std::vector<QWidget *> buttons_;
    QTimer timer_;
    std::uint64_t generation_ = 0;
    bool shown_ = false;
};

std::map<std::string, QPointer<FiguresWindowWidget>> &Windows() {
    static std::map<std::string, QPointer<FiguresWindowWidget>> windows;
    return windows;
}

}  // namespace

void ShowFiguresWindow(int panel, const std::string &title, const std::string &resetText, FiguresSource source) {
    QPointer<FiguresWindowWidget> &window = Windows()[title];
    if (!window) {
        const Panel *p = FindPanel(panel);
        window = new FiguresWindowWidget(p ? p->window : nullptr, title, resetText, std::move(source));
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->FocusFirstTable();
}

QWidget *FiguresWindow(const std::string &title) {
    const auto found = Windows().find(title);
    return found == Windows().end() ? nullptr : found->second.data();
}
