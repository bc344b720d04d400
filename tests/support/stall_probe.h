// How long the window went without handling its events: a timer that fires
// every few milliseconds while events are processed notes the longest gap
// between two of its ticks (from the moment it was armed).
//
// A busy or virtual machine can stop the whole program now and then (tens
// of milliseconds, more under load); that time is not the program's. A
// sentinel thread that only sleeps a millisecond at a time tells it: a
// stretch in which the sentinel did not get to run either is left out of
// the gap it falls in.
#pragma once

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        sentinel_ = std::thread([this] {
            while (running_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const std::lock_guard<std::mutex> lock(mutex_);
                if (sentinelTicks_.size() > 100000) sentinelTicks_.erase(sentinelTicks_.begin(), sentinelTicks_.begin() + 50000);
                sentinelTicks_.push_back(Now());
            }
        });
    }
    ~StallProbe() {
        running_ = false;
        sentinel_.join();
    }
    StallProbe(const StallProbe &) = delete;
    StallProbe &operator=(const StallProbe &) = delete;

    void arm() {
        longest_ = machine_ = 0;
        last_ = Now();
        timer_.start();
    }
    // Stops and returns the longest gap in ms, the last one up to now
    // included, without the time the machine held the program.
    qint64 disarm() {
        timer_.stop();
        tick();
        return longest_;
    }
    // The machine's share left out of that gap, in ms.
    qint64 machineShare() const { return machine_; }

private:
    using Clock = std::chrono::steady_clock;
    static qint64 Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }

    // The longest stretch within [from, to] in which the sentinel did not run.
    qint64 MachineHeld(qint64 from, qint64 to) {
        const std::lock_guard<std::mutex> lock(mutex_);
        qint64 held = 0, previous = from;
        for (auto it = std::lower_bound(sentinelTicks_.begin(), sentinelTicks_.end(), from);
             it != sentinelTicks_.end() && *it <= to; ++it) {
            held = std::max(held, *it - previous);
            previous = *it;
        }
        held = std::max(held, to - previous);
        return held > 2 ? held - 2 : 0;  // the sentinel's own sleep is no hold-up
    }

    void tick() {
        const qint64 now = Now();
        const qint64 held = MachineHeld(last_, now);
        const qint64 gap = now - last_ - held;
        if (gap > longest_) {
            longest_ = gap;
            machine_ = held;
        }
        last_ = now;
    }

    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 machine_ = 0;
    std::thread sentinel_;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::vector<qint64> sentinelTicks_;
};
