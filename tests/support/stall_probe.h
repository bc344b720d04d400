// How long the window went without handling its events: a timer that fires
// every few milliseconds while events are processed notes the longest gap
// between two of its ticks (from the moment it was armed).
#pragma once

#include <QElapsedTimer>
#include <QTimer>

class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = qMax(longest_, clock_.restart());
        });
    }

    void arm() {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    // Stops and returns the longest gap in ms, the last one up to now included.
    qint64 disarm() {
        timer_.stop();
        longest_ = qMax(longest_, clock_.elapsed());
        return longest_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};
