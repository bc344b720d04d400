/*
 * Keeps at most one playback window open and passes what the user does in it to the caller's
 * PlayerActions. ShowPlayerWindow makes the window or reuses the open one and replaces its
 * actions; UpdatePlayerWindow sends new state the other way, with signals blocked so that it does
 * not come back as a user's action. The Stop button, Escape and the title bar all lead to
 * closeEvent, which calls stop once. CloseQuietly empties the actions first, so the same path then
 * calls nothing.
 */
#include "platform/player_window.h"

#include "platform/panel_model.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QString Text(const std::string &utf8) { return QString::fromStdString(utf8); }

class PlayerWindowWidget;
// The open window; cleared as it closes, so that one shown next is new
// rather than the closed one, which deletes itself.
QPointer<PlayerWindowWidget> &Window() {
    static QPointer<PlayerWindowWidget> window;
    return window;
}

class PlayerWindowWidget : public QWidget {
public:
    // Qt::Window makes this a window of its own although it has a parent; the parent still owns it
    // and takes it along when destroyed, which also clears the QPointer.
    explicit PlayerWindowWidget(QWidget *parent) : QWidget(parent, Qt::Window) {
        setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(this);
        for (QLabel *label : {what_, where_}) {
            label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
            label->setFocusPolicy(Qt::TabFocus);  // so that a screen reader's focus reaches it
            layout->addWidget(label);
        }

        slider_->setRange(0, 0);
        slider_->setSingleStep(1);
        slider_->setAccessibleName(tr("Position"));
        where_->setBuddy(slider_);
        layout->addWidget(slider_);
        // Drags, keys and clicks on the groove all arrive here as a value change.
        connect(slider_, &QSlider::valueChanged, this, [this](int value) {
            if (actions_.seek) actions_.seek(value);
        });

        pause_->setCheckable(true);
        step_->setAutoRepeat(true);  // held down, it steps on
        auto *speeds = new QGroupBox(tr("Speed"), this);
        auto *speedRow = new QHBoxLayout(speeds);
        QWidget *previous = step_;
        for (const int speed : kPlayerSpeeds) {
            // The access key of ×16 is 6, because ×1 already takes 1.
            auto *button = new QRadioButton(speed == 16 ? tr("×1&6") : tr("×&%1").arg(speed), speeds);
            button->setAccessibleName(tr("Speed ×%1").arg(speed));
            // The speed serves as the button's id: idClicked hands it straight to the action, and
            // Show finds the button by it.
            speedGroup_->addButton(button, speed);
            speedRow->addWidget(button);
            // The radio buttons are created after stop_, so by default Tab would reach them last.
            // The exchange hands over the previous button and stores this one, giving the chain
            // step_, ×1, ×4, ×16 and, after the loop, stop_.
            QWidget::setTabOrder(std::exchange(previous, button), button);  // as the window reads
        }
        QWidget::setTabOrder(previous, stop_);
        connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
            if (actions_.pause) actions_.pause(paused);
        });
        connect(speedGroup_, &QButtonGroup::idClicked, this, [this](int speed) {
            if (actions_.speed) actions_.speed(speed);
        });
        connect(step_, &QPushButton::clicked, this, [this] {
            if (actions_.step) actions_.step();
        });
        connect(stop_, &QPushButton::clicked, this, &QWidget::close);
        new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

        auto *buttons = new QHBoxLayout;
        buttons->addWidget(pause_);
        buttons->addWidget(step_);
        buttons->addWidget(speeds);
        buttons->addStretch();
        buttons->addWidget(stop_);
        layout->addLayout(buttons);
        resize(560, 170);
    }

    void SetActions(PlayerActions actions) { actions_ = std::move(actions); }

    void Show(const PlayerView &view) {
        // The blockers hold until Show returns; without them setValue and setChecked would call
        // seek and pause.
        const QSignalBlocker blockSlider(slider_), blockPause(pause_), blockSpeeds(speedGroup_);
        setWindowTitle(Text(view.title));
        setAccessibleName(Text(view.title));
        what_->setText(Text(view.what));
        what_->setAccessibleName(Text(view.what));
        where_->setText(Text(view.where));
        where_->setAccessibleName(Text(view.where));
        // The range must come before the value, which the slider clamps: with the initial range of
        // 0 to 0, position 50 would turn into 0.
        slider_->setRange(0, std::max(0, view.last));
        // A page is a twentieth of the length: 50 for a last of 1000. A last of 10 would give 0,
        // so it is raised to 1.
        slider_->setPageStep(std::max(1, view.last / 20));
        slider_->setValue(view.position);
        slider_->setAccessibleDescription(Text(view.where));
        pause_->setChecked(view.paused);
        // A speed that has no button leaves the choice as it is.
        if (QAbstractButton *speed = speedGroup_->button(view.speed)) speed->setChecked(true);
    }

    void FocusPause() { pause_->setFocus(Qt::OtherFocusReason); }

    // Closed by the program: no stop.
    void CloseQuietly() {
        actions_ = {};
        close();
    }

protected:
    void closeEvent(QCloseEvent *event) override {
        // Cleared before stop runs, so a stop action that shows the player again gets a new
        // window.
        if (Window() == this) Window().clear();
        // Taken out of actions_ before the call, so that closing again from within stop cannot
        // call it a second time.
        const std::function<void()> stop = std::exchange(actions_.stop, nullptr);
        actions_ = {};
        if (stop) stop();
        QWidget::closeEvent(event);
    }

private:
    PlayerActions actions_;
    // The initializers create the widgets before the constructor's body runs, which therefore can
    // use them from its first line.
    QLabel *what_ = new QLabel(this);
    QLabel *where_ = new QLabel(this);
    QSlider *slider_ = new QSlider(Qt::Horizontal, this);
    QPushButton *pause_ = new QPushButton(tr("&Pause"), this);
    QPushButton *step_ = new QPushButton(tr("Step &forward"), this);
    QButtonGroup *speedGroup_ = new QButtonGroup(this);
    QPushButton *stop_ = new QPushButton(tr("S&top playback"), this);
};

}  // namespace

void ShowPlayerWindow(int panel, const PlayerView &view, PlayerActions actions) {
    QPointer<PlayerWindowWidget> &window = Window();
    // The panel matters just when a window is made: an open one keeps its parent. An unknown panel
    // gives a window without one.
    if (!window) {
        const Panel *p = FindPanel(panel);
        window = new PlayerWindowWidget(p ? p->window : nullptr);
    }
    window->SetActions(std::move(actions));
    window->Show(view);
    window->show();
    window->raise();
    window->activateWindow();
    window->FocusPause();
}

void UpdatePlayerWindow(const PlayerView &view) {
    if (Window()) Window()->Show(view);
}

void ClosePlayerWindow() {
    if (Window()) Window()->CloseQuietly();
}

QWidget *PlayerWindow() { return Window().data(); }
