#include "platform/text_history_window.h"

#include "platform/accessibility.h"
#include "platform/panel_model.h"
#include "platform/text_history.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

enum Column { kTime, kText };

// The list; Ctrl+C copies the selected rows whole rather than one cell.
class HistoryList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    QString RowsText(bool selectedOnly) const {
        QString text;
        for (int i = 0; i < topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = topLevelItem(i);
            if (selectedOnly && !row->isSelected()) continue;
            text += row->text(kTime) + QLatin1Char('\t') + row->text(kText) + QLatin1Char('\n');
        }
        return text;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->matches(QKeySequence::Copy)) {
            if (const QString rows = RowsText(true); !rows.isEmpty()) QApplication::clipboard()->setText(rows);
            event->accept();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

class HistoryWindow : public QWidget {
public:
    HistoryWindow(QWidget *parent, TextHistory &history, const QString &title)
        : QWidget(parent, Qt::Window), history_(history), list_(new HistoryList(this)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(title);
        setAccessibleName(title);
        list_->setAccessibleName(title);
        list_->setAccessibleDescription(tr("Newest first; Ctrl+C copies the selected rows"));
        list_->setHeaderLabels({tr("Time"), tr("Text")});
        list_->setRootIsDecorated(false);
        list_->setUniformRowHeights(true);
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list_->header()->setSectionResizeMode(kTime, QHeaderView::ResizeToContents);
        // Every time has the same form, so the rows in view size the column
        // as all the rows would, at a small part of the cost each layout pays.
        list_->header()->setResizeContentsPrecision(0);
        list_->header()->setStretchLastSection(true);

        auto *copyAll = new QPushButton(tr("Copy &all"), this);
        auto *close = new QPushButton(tr("&Close"), this);
        connect(copyAll, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(list_->RowsText(false)); });
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(copyAll);
        buttons->addWidget(close);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(list_);
        layout->addLayout(buttons);
        resize(560, 360);

        for (int i = history_.Size() - 1; i >= 0; --i) AddRow(history_.Newest(i));
        list_->setCurrentItem(list_->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        connect(&history_, &TextHistory::added, this, &HistoryWindow::Follow);
        connect(&history_, &TextHistory::cleared, list_, &QTreeWidget::clear);
    }

    QWidget *List() const { return list_; }

private:
    void AddRow(const TimedText &entry) {
        list_->insertTopLevelItem(0, new QTreeWidgetItem({HistoryTimeText(entry.time), entry.text}));
    }

    // A new text while the window is open: on top, the oldest row going when
    // the list is full. A tree view lays out rows added at the top level only
    // when the event loop next runs, and its accessible table answers from
    // that layout, so a screen reader asking in between would get the old
    // rows; the list is laid out at once, and only then told of.
    void Follow(const TimedText &entry) {
        const int last = history_.Capacity() - 1;
        const bool full = list_->topLevelItemCount() > last;
        if (full) delete list_->takeTopLevelItem(last);
        AddRow(entry);
        list_->doItemsLayout();
        if (full) NotifyRowsRemoved(list_, last, last);
        NotifyRowsInserted(list_, 0, 0);
    }

    TextHistory &history_;
    HistoryList *list_;
};

std::map<const TextHistory *, QPointer<HistoryWindow>> &Windows() {
    static std::map<const TextHistory *, QPointer<HistoryWindow>> windows;
    return windows;
}

}  // namespace

void ShowTextHistory(int panel, TextHistory &history, const QString &title) {
    QPointer<HistoryWindow> &window = Windows()[&history];
    if (!window) {
        const Panel *p = FindPanel(panel);
        window = new HistoryWindow(p ? p->window : nullptr, history, title);
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->List()->setFocus(Qt::OtherFocusReason);
}

QWidget *TextHistoryWindow(const TextHistory &history) {
    const auto found = Windows().find(&history);
    return found == Windows().end() ? nullptr : found->second.data();
}

QString HistoryTimeText(const QDateTime &time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }
