// How long the window went without handling its events: a timer that fires
// every few milliseconds while events are processed notes the longest gap
// between two of its ticks (from the moment it was armed).
//
// A busy machine keeps a runnable program off the core now and then (tens
// of milliseconds, hundreds with builds beside it); that time is not the
// program's, and it is left out of each gap in two ways, the larger counting:
// - the kernel counts for each thread the time it spent ready to run but
//   waiting for a core (the second field of its schedstat);
// - a sentinel thread that only sleeps a millisecond at a time: a stretch in
//   which it did not get to run either is time the whole process (or the
//   virtual machine under it) was held, which the kernel of a guest does not
//   count as waiting.
// What is left is time the window's thread ran or slept of its own accord: a
// wait that stops pumping events shows as a gap however loaded the machine.
#pragma once

#include <QTimer>

#include <fcntl.h>
#include <time.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

class StallProbe {
public:
    // Made on the thread that handles the window's events.
    StallProbe() {
        std::snprintf(schedstat_, sizeof schedstat_, "/proc/self/task/%ld/schedstat", long(syscall(SYS_gettid)));
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        sentinel_ = std::thread([this] {
            while (running_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const std::lock_guard<std::mutex> lock(mutex_);
                if (sentinelTicks_.size() > 100000)
                    sentinelTicks_.erase(sentinelTicks_.begin(), sentinelTicks_.begin() + 50000);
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
        lastWaitNs_ = RunQueueWaitNs();
        lastCpuNs_ = ThreadCpuNs();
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
    // The time the thread ran on a core during that gap, in ms: the rest it
    // slept.
    qint64 cpuShare() const { return cpu_; }

private:
    using Clock = std::chrono::steady_clock;
    static qint64 Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }

    static long long ThreadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000000000LL + t.tv_nsec;
    }

    // The thread's time waiting for a core so far in ns, or -1 where the
    // kernel does not say.
    long long RunQueueWaitNs() const {
        const int fd = ::open(schedstat_, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        char text[128] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0) return -1;
        char *end = nullptr;
        std::strtoull(text, &end, 10);  // time on the core
        if (end == text) return -1;
        char *second = end;
        const unsigned long long waited = std::strtoull(second, &end, 10);
        return end == second ? -1 : static_cast<long long>(waited);
    }

    // The longest stretch within [from, to] in which the sentinel did not run.
    qint64 SentinelHeld(qint64 from, qint64 to) {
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
        qint64 held = SentinelHeld(last_, now);
        const long long waitNs = RunQueueWaitNs();
        if (waitNs >= 0 && lastWaitNs_ >= 0) held = std::max<qint64>(held, (waitNs - lastWaitNs_) / 1000000);
        lastWaitNs_ = waitNs;
        const long long cpuNs = ThreadCpuNs();
        const qint64 gap = std::max<qint64>(0, now - last_ - held);
        if (gap > longest_) {
            longest_ = gap;
            machine_ = held;
            cpu_ = (cpuNs - lastCpuNs_) / 1000000;
        }
        last_ = now;
        lastCpuNs_ = cpuNs;
    }

    char schedstat_[64] = {};
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 machine_ = 0;
    qint64 cpu_ = 0;
    long long lastWaitNs_ = -1;
    long long lastCpuNs_ = 0;
    std::thread sentinel_;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::vector<qint64> sentinelTicks_;
};
