#include "platform/single_shot.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

// The QTimer belongs to the application, which may end before a
// program-wide SingleShot does.
struct SingleShot::Timer {
    QPointer<QTimer> timer;
    std::function<void()> action;
};

SingleShot::SingleShot() : timer_(std::make_unique<Timer>()) {}

SingleShot::~SingleShot() { delete timer_->timer.data(); }

void SingleShot::Start(int milliseconds, std::function<void()> action) {
    if (!timer_->timer) {
        auto *timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);  // a few milliseconds apart at the fastest
        QObject::connect(timer, &QTimer::timeout, timer, [t = timer_.get()] {
            const std::function<void()> run = t->action;  // the action may start the next wait
            if (run) run();
        });
        timer_->timer = timer;
    }
    timer_->action = std::move(action);
    timer_->timer->start(milliseconds < 0 ? 0 : milliseconds);
}

void SingleShot::Cancel() {
    if (timer_->timer) timer_->timer->stop();
}

bool SingleShot::Waiting() const { return timer_->timer && timer_->timer->isActive(); }
