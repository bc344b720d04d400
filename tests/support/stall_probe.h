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
//   kernel worker; on a loaded machine that worker waits for a core, for
//   seconds at times, while the event loop sits inside its own poll.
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
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class StallProbe {
public:
    // Made on the thread that handles the window's events.
    StallProbe() {
        const long tid = long(syscall(SYS_gettid));
        std::snprintf(schedstat_, sizeof schedstat_, "/proc/self/task/%ld/schedstat", tid);
        std::snprintf(stat_, sizeof stat_, "/proc/self/task/%ld/stat", tid);
        std::snprintf(syscall_, sizeof syscall_, "/proc/self/task/%ld/syscall", tid);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        sentinel_ = std::thread([this] {
            bool wasInKernelWait = false;
            qint64 previous = Now();
            while (running_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const bool inKernelWait = armed_ && InUninterruptiblePoll();
                const qint64 now = Now();
                const std::lock_guard<std::mutex> lock(mutex_);
                if (sentinelTicks_.size() > 100000)
                    sentinelTicks_.erase(sentinelTicks_.begin(), sentinelTicks_.begin() + 50000);
                sentinelTicks_.push_back(now);
                // Only the stretch between two turns that both saw it counts.
                if (inKernelWait && wasInKernelWait) {
                    if (!kernelWaits_.empty() && kernelWaits_.back().second == previous)
                        kernelWaits_.back().second = now;
                    else
                        kernelWaits_.emplace_back(previous, now);
                }
                wasInKernelWait = inKernelWait;
                previous = now;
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
        longest_ = machine_ = longestHold_ = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            kernelWaits_.clear();
        }
        armed_ = true;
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
        armed_ = false;
        return longest_;
    }
    // The longest stretch, in ms, in which the machine held the window's
    // thread while armed: past a time-out's margin, which of answer and
    // time-out came first is the machine's doing.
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

    // The window's thread is in an uninterruptible sleep inside poll (on this
    // machine: the kernel waiting for a terminal's input to be passed on).
    bool InUninterruptiblePoll() const {
        char text[512] = {};
        if (!ReadSmall(stat_, text, sizeof text)) return false;
        const char *name_end = std::strrchr(text, ')');  // the thread's name may hold anything
        if (!name_end || name_end[1] != ' ' || name_end[2] != 'D') return false;
        char call[64] = {};
        if (!ReadSmall(syscall_, call, sizeof call)) return false;
        const long number = std::strtol(call, nullptr, 10);
#ifdef SYS_poll
        if (number == SYS_poll) return true;
#endif
        return number == SYS_ppoll;
    }

    static bool ReadSmall(const char *path, char *text, size_t size) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const ssize_t n = ::read(fd, text, size - 1);
        ::close(fd);
        return n > 0;
    }

    // The time within [from, to] the window's thread spent in such waits.
    qint64 KernelWaited(qint64 from, qint64 to) {
        const std::lock_guard<std::mutex> lock(mutex_);
        qint64 waited = 0;
        for (const auto &[begin, end] : kernelWaits_)
            waited += std::max<qint64>(0, std::min(end, to) - std::max(begin, from));
        return waited;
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
        held = std::max(held, KernelWaited(last_, now));
        lastWaitNs_ = waitNs;
        longestHold_ = std::max(longestHold_, held);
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
    char stat_[64] = {};
    char syscall_[64] = {};
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 machine_ = 0;
    qint64 cpu_ = 0;
    qint64 longestHold_ = 0;
    long long lastWaitNs_ = -1;
    long long lastCpuNs_ = 0;
    std::thread sentinel_;
    std::atomic<bool> running_{true};
    std::atomic<bool> armed_{false};
    std::vector<std::pair<qint64, qint64>> kernelWaits_;  // [begin, end] in ms
    std::mutex mutex_;
    std::vector<qint64> sentinelTicks_;
};
