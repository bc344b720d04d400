/*
 * Keeps one live window per title, drawn from a FiguresSource. Redraws go through Refresh, which
 * asks the source for its generation and fetches the content only when that number moved or the
 * caller insists. The constructor and the reset button insist; the timer and the show event do
 * not. Closing destroys the widget, which turns its QPointer in the map null, so the next request
 * for that title builds a new window.
 */
#include "platform/figures_window.h"

#include "platform/caption_label.h"
#include "platform/figures_table.h"
#include "platform/histogram_view.h"
#include "platform/panel_model.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <utility>

namespace {

QString Text(const std::string &utf8) { return QString::fromStdString(utf8); }

class FiguresWindowWidget : public QWidget {
public:
    FiguresWindowWidget(QWidget *parent, const std::string &title, const std::string &resetText, FiguresSource source)
        : QWidget(parent, Qt::Window), source_(std::move(source)), caption_(new CaptionLabel(this)),
          plot_(new HistogramView(this)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(Text(title));
        setAccessibleName(Text(title));

        auto *layout = new QVBoxLayout(this);
        layout->addWidget(caption_);
        tablesLayout_ = new QVBoxLayout;
        layout->addLayout(tablesLayout_);

        plot_->setMinimumHeight(180);
        plot_->setFocusPolicy(Qt::TabFocus);  // so that the keyboard reaches what it says
        layout->addWidget(plot_, 1);

        auto *reset = new QPushButton(Text(resetText), this);
        auto *copyAll = new QPushButton(tr("Copy &all"), this);
        auto *save = new QPushButton(tr("&Save as CSV..."), this);
        auto *close = new QPushButton(tr("&Close"), this);
        connect(reset, &QPushButton::clicked, this, [this] {
            // An empty callback is skipped, since calling an empty std::function throws. The
            // redraw is forced, so it happens even if the source's generation stands still.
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

        // Has to be filled before the first Refresh below, which may create tables and then calls
        // KeepTabOrder, and that walks this list.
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
        // The timer stands still while the window is hidden, so changes made meanwhile are fetched
        // here and not one interval later.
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
        // Read before the content: a change landing between the two calls leaves the older number
        // stored, so the next tick draws again. Without a generation callback the number stays 0,
        // and after the first draw only a forced call redraws.
        const std::uint64_t generation = source_.generation ? source_.generation() : 0;
        if (!always && shown_ && generation == generation_) return;
        shown_ = true;
        generation_ = generation;
        const FiguresContent content = source_.content ? source_.content() : FiguresContent{};
        const QString caption = Text(content.caption);
        caption_->ShowText(caption);
        // Tables are added but never removed: with three widgets and content for two, the third is
        // hidden below and serves again when the content grows.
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
        plot_->showContent(content.histogram);
    }

    // Tab goes top to bottom as the window reads, whenever the widgets came.
    void KeepTabOrder() {
        // Tables are created after the plot and the buttons, so Qt would put them last in the tab
        // chain. std::exchange returns the old previous while moving it on, which links the
        // widgets pair by pair.
        QWidget *previous = caption_;
        for (QWidget *next : tables_) QWidget::setTabOrder(std::exchange(previous, next), next);
        QWidget::setTabOrder(std::exchange(previous, plot_), plot_);
        for (QWidget *next : buttons_) QWidget::setTabOrder(std::exchange(previous, next), next);
    }

    FiguresSource source_;
    CaptionLabel *caption_;
    QVBoxLayout *tablesLayout_ = nullptr;
    std::vector<FiguresTable *> tables_;
    HistogramView *plot_;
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
    // True for a title never used and for one whose window has closed. While the window is open,
    // the other arguments are ignored: it keeps the source it was built with.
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
