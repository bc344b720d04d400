// How long the window went without handling its events: a timer that fires
// every few milliseconds while events are processed notes the longest gap
// between two of its ticks (from the moment it was armed).
//
// A busy machine keeps a program from its events now and then (tens of
// milliseconds, seconds with builds beside it); that time is not the
// program's, and it is left out of each gap in three ways, the largest
// counting:
// - the kernel counts for each thread the time it spent ready to run but
//   waiting for a core (the second field of its schedstat);
// - a sentinel thread that only sleeps a millisecond at a time: a stretch in
//   which it did not get to run either is time the whole process (or the
//   virtual machine under it) was held, which the kernel of a guest does not
//   count as waiting;
// - the same sentinel looks at the window's thread at each of its turns: a
//   stretch in which that thread sat in an uninterruptible sleep inside
//   poll is the kernel's. Asked whether a terminal has input, the kernel
//   first waits for the bytes already written to it to be passed on by a
//   kernel worker; on a loaded machine that comes seconds late at times
//   (see line_canary.h), while the event loop sits inside its own poll.
// What is left is time the window's thread ran or slept of its own accord: a
// wait that stops pumping events shows as a gap however loaded the machine.
//
// The simulated sensor can be watched too (its wait for a core, its waits in
// the kernel's poll): held, it answers late through no fault of the window,
// which longestHold() then tells.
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
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class StallProbe {
public:
    // Made on the thread that handles the window's events.
    StallProbe() : window_("/proc/self/task/" + std::to_string(long(syscall(SYS_gettid)))) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        sentinel_ = std::thread([this] {
            while (running_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const qint64 now = Now();
                const std::lock_guard<std::mutex> lock(mutex_);
                if (sentinelTicks_.size() > 100000)
                    sentinelTicks_.erase(sentinelTicks_.begin(), sentinelTicks_.begin() + 50000);
                sentinelTicks_.push_back(now);
                if (!armed_) continue;
                window_.sample(now);
                if (sensor_) sensor_->sample(now);
            }
        });
    }
    ~StallProbe() {
        running_ = false;
        sentinel_.join();
    }
    StallProbe(const StallProbe &) = delete;
    StallProbe &operator=(const StallProbe &) = delete;

    // Also watches the simulated sensor, a process of one thread.
    void watchSensor(qint64 pid) {
        const std::lock_guard<std::mutex> lock(mutex_);
        sensor_.emplace("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid));
    }

    void arm() {
        longest_ = machine_ = longestHold_ = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            window_.restart();
            if (sensor_) sensor_->restart();
        }
        armed_ = true;
        last_ = Now();
        lastCpuNs_ = ThreadCpuNs();
        timer_.start();
    }
    // Stops and returns the longest gap in ms, the last one up to now
    // included, without the time the machine held the program.
    qint64 disarm() {
        timer_.stop();
        tick();
        armed_ = false;
        return longest_;
    }
    // The longest stretch, in ms, in which the machine held the window's
    // thread or the sensor's while armed: past a time-out's margin, which of
    // answer and time-out came first is the machine's doing.
    qint64 longestHold() const { return longestHold_; }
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

    static bool ReadSmall(const std::string &path, char *text, size_t size) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const ssize_t n = ::read(fd, text, size - 1);
        ::close(fd);
        return n > 0;
    }

    // One thread as the kernel tells of it under /proc.
    class WatchedThread {
    public:
        explicit WatchedThread(const std::string &task) : task_(task) {}

        void restart() {
            kernelWaits_.clear();
            wasInKernelWait_ = false;
            lastRunQueueNs_ = RunQueueWaitNs();
        }

        // At each turn of the sentinel: a stretch between two turns that both
        // found the thread in an uninterruptible sleep inside poll is the
        // kernel's (on these machines: waiting for a terminal's input to be
        // passed on).
        void sample(qint64 now) {
            const bool inKernelWait = InUninterruptiblePoll();
            if (inKernelWait && wasInKernelWait_) {
                if (!kernelWaits_.empty() && kernelWaits_.back().second == previous_)
                    kernelWaits_.back().second = now;
                else
                    kernelWaits_.emplace_back(previous_, now);
            }
            wasInKernelWait_ = inKernelWait;
            previous_ = now;
        }

        // The time within [from, to] the thread spent in such waits.
        qint64 kernelWaited(qint64 from, qint64 to) const {
            qint64 waited = 0;
            for (const auto &[begin, end] : kernelWaits_)
                waited += std::max<qint64>(0, std::min(end, to) - std::max(begin, from));
            return waited;
        }

        // The time in ms the thread waited for a core since the last call.
        qint64 runQueueWaited() {
            const long long now = RunQueueWaitNs();
            const qint64 waited = now >= 0 && lastRunQueueNs_ >= 0 ? (now - lastRunQueueNs_) / 1000000 : 0;
            lastRunQueueNs_ = now;
            return waited;
        }

    private:
        // The thread's time waiting for a core so far in ns (the second
        // field of its schedstat), or -1 where the kernel does not say.
        long long RunQueueWaitNs() const {
            char text[128] = {};
            if (!ReadSmall(task_ + "/schedstat", text, sizeof text)) return -1;
            char *end = nullptr;
            std::strtoull(text, &end, 10);  // time on the core
            if (end == text) return -1;
            char *second = end;
            const unsigned long long waited = std::strtoull(second, &end, 10);
            return end == second ? -1 : static_cast<long long>(waited);
        }

        bool InUninterruptiblePoll() const {
            char text[512] = {};
            if (!ReadSmall(task_ + "/stat", text, sizeof text)) return false;
            const char *nameEnd = std::strrchr(text, ')');  // the thread's name may hold anything
            if (!nameEnd || nameEnd[1] != ' ' || nameEnd[2] != 'D') return false;
            char call[64] = {};
            if (!ReadSmall(task_ + "/syscall", call, sizeof call)) return false;
            const long number = std::strtol(call, nullptr, 10);
            for (const long poll : {
#ifdef SYS_poll
                     long(SYS_poll),
#endif
#ifdef SYS_epoll_wait
                     long(SYS_epoll_wait),
#endif
                     long(SYS_ppoll), long(SYS_epoll_pwait), long(SYS_pselect6)})
                if (number == poll) return true;
            return false;
        }

        std::string task_;
        bool wasInKernelWait_ = false;
        qint64 previous_ = 0;
        long long lastRunQueueNs_ = -1;
        std::vector<std::pair<qint64, qint64>> kernelWaits_;  // [begin, end] in ms
    };

    // The longest stretch within [from, to] in which the sentinel did not run.
    qint64 SentinelHeld(qint64 from, qint64 to) {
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
        qint64 held = 0, sensorHeld = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            held = std::max({SentinelHeld(last_, now), window_.runQueueWaited(), window_.kernelWaited(last_, now)});
            if (sensor_) sensorHeld = std::max(sensor_->runQueueWaited(), sensor_->kernelWaited(last_, now));
        }
        longestHold_ = std::max({longestHold_, held, sensorHeld});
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

    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 machine_ = 0;
    qint64 cpu_ = 0;
    qint64 longestHold_ = 0;
    long long lastCpuNs_ = 0;
    std::thread sentinel_;
    std::atomic<bool> running_{true};
    std::atomic<bool> armed_{false};
    std::mutex mutex_;  // the sentinel's records and the watched threads
    std::vector<qint64> sentinelTicks_;
    WatchedThread window_;
    std::optional<WatchedThread> sensor_;
};
