#include "sim/serve_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

#include "sim/stop_signals.h"

namespace sim {

namespace {

constexpr int kMaxEvents = 64;
// A hang-up without data should not happen while a sensor holds its own
// end of the device open; should it, the device is left alone this long
// rather than spun on.
constexpr Nanos kHangupPause = 10 * kMillis;

// What the loop keeps of one sensor.
struct Watch {
    int fd = -1;            // its descriptor in the epoll set
    Nanos due = -1;         // its next deadline
    Nanos pausedUntil = -1; // left out of the epoll set until then
    bool readable = false;
};

class EpollSet {
public:
    EpollSet() : fd_(epoll_create1(EPOLL_CLOEXEC)) {}
    ~EpollSet() {
        if (fd_ >= 0) ::close(fd_);
    }
    EpollSet(const EpollSet &) = delete;
    EpollSet &operator=(const EpollSet &) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

Nanos Earlier(Nanos a, Nanos b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

}  // namespace

bool ServeUntilStopped(const std::vector<std::unique_ptr<ServedSensor>> &sensors, const sigset_t &waitMask,
                       std::string &error) {
    EpollSet epoll;
    if (epoll.Fd() < 0) {
        error = std::string("epoll_create1: ") + std::strerror(errno);
        return false;
    }
    std::vector<Watch> watches(sensors.size());

    // Keeps the epoll set on sensor i's present device. A sensor changes its
    // device only inside its own Advance, and this follows every Advance, so
    // a closed descriptor is let go of before another sensor can be given
    // the same number.
    auto follow = [&](std::size_t i, Nanos now) {
        Watch &w = watches[i];
        const int fd = w.pausedUntil > now ? -1 : sensors[i]->Fd();
        if (fd == w.fd) return true;
        if (w.fd >= 0) epoll_ctl(epoll.Fd(), EPOLL_CTL_DEL, w.fd, nullptr);  // gone already when closed
        w.fd = fd;
        if (fd < 0) return true;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        if (epoll_ctl(epoll.Fd(), EPOLL_CTL_ADD, fd, &ev) == 0) return true;
        error = std::string("epoll_ctl: ") + std::strerror(errno);
        return false;
    };

    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (!follow(i, Now())) return false;
        watches[i].due = sensors[i]->NextDeadline();
    }
    epoll_event events[kMaxEvents];
    while (true) {
        Nanos earliest = -1;
        for (const Watch &w : watches) earliest = Earlier(earliest, Earlier(w.due, w.pausedUntil));
        timespec timeout{};
        if (earliest >= 0) {
            const Nanos wait = std::max<Nanos>(0, earliest - Now());
            timeout.tv_sec = static_cast<time_t>(wait / kSeconds);
            timeout.tv_nsec = static_cast<long>(wait % kSeconds);
        }
        const int ready =
            epoll_pwait2(epoll.Fd(), events, kMaxEvents, earliest >= 0 ? &timeout : nullptr, &waitMask);
        // Stop signals are let through only here: one that came meanwhile
        // ends this wait at once.
        if (ready < 0) {
            if (errno == EINTR && StopRequested()) break;
            if (errno == EINTR) continue;
            error = std::string("epoll_pwait2: ") + std::strerror(errno);
            return false;
        }

        const Nanos now = Now();
        for (int k = 0; k < ready; ++k) {
            const auto i = static_cast<std::size_t>(events[k].data.u64);
            if (events[k].events & EPOLLIN) {
                sensors[i]->Read(now);
                watches[i].readable = true;
            } else {
                watches[i].pausedUntil = now + kHangupPause;
                if (!follow(i, now)) return false;
            }
        }
        for (std::size_t i = 0; i < sensors.size(); ++i) {
            Watch &w = watches[i];
            if (w.pausedUntil >= 0 && w.pausedUntil <= now) {
                w.pausedUntil = -1;
                if (!follow(i, now)) return false;
            }
            if (!w.readable && (w.due < 0 || w.due > now)) continue;
            w.readable = false;
            if (!sensors[i]->Advance(now, error) || !follow(i, now)) return false;
            w.due = sensors[i]->NextDeadline();
        }
    }
    return true;
}

}  // namespace sim
