/*
 * Runs Qt's event loop on one epoll set, which holds the watched descriptors and an eventfd for
 * wake-ups. Each pass of processEvents sends the posted events, waits no longer than the next
 * timer allows, then serves the ready descriptors and the due timers. Notifiers and timers are
 * kept in two maps that the register and unregister calls change, also from inside an event being
 * sent. For that reason the sending code looks entries up again instead of holding on to them.
 * Where there is no epoll the factory returns null.
 */
#include "platform/epoll_dispatcher.h"

#ifdef Q_OS_LINUX

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class EpollDispatcher final : public QAbstractEventDispatcher {
public:
    EpollDispatcher() {
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        // The eventfd sits in the set like any other descriptor, so a write to it ends a wait in
        // progress. It is non-blocking, so neither reading nor writing it can stall the loop.
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wake_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    }
    ~EpollDispatcher() override {
        close(wake_);
        close(epoll_);
    }

    bool valid() const { return epoll_ >= 0 && wake_ >= 0; }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override {
        interrupted_ = false;
        emit awake();
        QCoreApplication::sendPostedEvents();
        // An interrupt raised by one of the posted events ends the pass before it can block.
        if (interrupted_) return false;

        // Posted events that came meanwhile have woken the set already.
        const bool wait = flags.testFlag(QEventLoop::WaitForMoreEvents);
        const bool timers = !flags.testFlag(QEventLoop::X11ExcludeTimers);
        // For epoll_wait, -1 blocks without limit and 0 only polls. With a timer due in 40 ms, a
        // waiting pass gets 40.
        int timeoutMs = wait ? -1 : 0;
        if (wait && timers) {
            const int untilTimer = MsUntilNextTimer();
            if (untilTimer >= 0) timeoutMs = untilTimer;
        }
        if (wait) emit aboutToBlock();
        // One pass takes up to 256 descriptors. The set is level-triggered, so any beyond that are
        // still ready and are reported by the next pass.
        epoll_event ready[256];
        const int count = epoll_wait(epoll_, ready, int(std::size(ready)), timeoutMs);
        if (wait) emit awake();

        int handled = 0;
        if (count < 0 && errno != EINTR) return false;
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == wake_) {
                // Reading resets the eventfd's counter to 0, so several wakeUp calls since the
                // last read cost one wake-up. Left unread, it would end every later wait at once.
                std::uint64_t wakes = 0;
                const ssize_t n = read(wake_, &wakes, sizeof wakes);
                (void)n;  // nothing to read is fine: another pass took it
                continue;
            }
            if (flags.testFlag(QEventLoop::ExcludeSocketNotifiers)) continue;
            handled += Activate(fd, ready[i].events);
        }
        if (timers) handled += ActivateTimers();
        return handled > 0;
    }

    void registerSocketNotifier(QSocketNotifier *notifier) override {
        // The brackets create the entry on first use; a descriptor has one entry for its read,
        // write and exception notifiers together.
        Watched &watched = watched_[int(notifier->socket())];
        Slot(watched, notifier->type()) = notifier;
        Update(int(notifier->socket()));
    }

    void unregisterSocketNotifier(QSocketNotifier *notifier) override {
        const int fd = int(notifier->socket());
        const auto found = watched_.find(fd);
        if (found == watched_.end()) return;
        QSocketNotifier *&slot = Slot(found->second, notifier->type());
        // The slot is cleared only if it still holds this notifier; one registered later for the
        // same descriptor and type stays.
        if (slot == notifier) slot = nullptr;
        Update(fd);
    }

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override {
        const auto ms = std::chrono::milliseconds(std::max<qint64>(0, interval));
        // A negative interval counts as 0, and the first firing is one full interval from now.
        timers_[timerId] = {ms, timerType, object, Clock::now() + ms, false};
    }

    bool unregisterTimer(int timerId) override { return timers_.erase(timerId) > 0; }

    bool unregisterTimers(QObject *object) override {
        bool any = false;
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->second.object == object) {
                it = timers_.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
        return any;
    }

    QList<TimerInfo> registeredTimers(QObject *object) const override {
        QList<TimerInfo> list;
        for (const auto &[id, timer] : timers_)
            if (timer.object == object) list.append({id, int(timer.interval.count()), timer.type});
        return list;
    }

    int remainingTime(int timerId) override {
        const auto found = timers_.find(timerId);
        if (found == timers_.end()) return -1;
        return MsFromNow(found->second.due);
    }

    void wakeUp() override {
        const std::uint64_t one = 1;
        const ssize_t n = write(wake_, &one, sizeof one);
        (void)n;  // a counter that is full wakes the set all the same
    }

    void interrupt() override {
        // The flag is set before the wake-up, so the loop finds it set when the wait ends.
        interrupted_ = true;
        wakeUp();
    }

private:
    struct Watched {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        QSocketNotifier *exception = nullptr;
        // Whether the kernel is believed to hold the descriptor; it decides between adding and
        // modifying in Update.
        bool inSet = false;
    };
    struct Timer {
        std::chrono::milliseconds interval;
        Qt::TimerType type;
        QObject *object;
        Clock::time_point due;
        bool firing;  // in its own event: not sent again from a loop inside it
    };

    // Returns a reference to the pointer itself, so callers can set or clear it in place.
    static QSocketNotifier *&Slot(Watched &watched, QSocketNotifier::Type type) {
        switch (type) {
            case QSocketNotifier::Read: return watched.read;
            case QSocketNotifier::Write: return watched.write;
            case QSocketNotifier::Exception: break;
        }
        return watched.exception;
    }

    static int MsFromNow(Clock::time_point due) {
        // Rounded up: with 0.3 ms left, 0 would make the loop spin without waiting until the timer
        // is due, while 1 lets it sleep. A time already past gives 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
        return int(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
    }

    // The set asks for what the descriptor's notifiers want, or forgets it.
    void Update(int fd) {
        const auto found = watched_.find(fd);
        if (found == watched_.end()) return;
        Watched &watched = found->second;
        epoll_event event{};
        event.data.fd = fd;
        if (watched.read) event.events |= EPOLLIN;
        if (watched.write) event.events |= EPOLLOUT;
        if (watched.exception) event.events |= EPOLLPRI;
        if (event.events == 0) {
            if (watched.inSet) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
            // An entry without notifiers is dropped, so each entry left in the map wants at least
            // one kind of event.
            watched_.erase(found);
            return;
        }
        if (epoll_ctl(epoll_, watched.inSet ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) == 0) {
            watched.inSet = true;
        } else if (errno == EEXIST) {
            watched.inSet = epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) == 0;
        } else if (errno == ENOENT) {
            watched.inSet = epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
        }
    }

    // Sends each notifier of fd that is ready its event; a notifier may
    // remove itself or another one meanwhile, so each is looked up anew.
    int Activate(int fd, std::uint32_t events) {
        int sent = 0;
        const auto send = [&](QSocketNotifier::Type type) {
            const auto found = watched_.find(fd);
            if (found == watched_.end()) return;
            QSocketNotifier *notifier = Slot(found->second, type);
            if (!notifier) return;
            QEvent event(QEvent::SockAct);
            QCoreApplication::sendEvent(notifier, &event);
            ++sent;
        };
        // A hang-up or an error is for the readers and writers to find out.
        if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) send(QSocketNotifier::Read);
        // On a hang-up both the read and the write notifier are told, whichever of them exist, so
        // that their next call on the descriptor meets the error.
        if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) send(QSocketNotifier::Write);
        if (events & EPOLLPRI) send(QSocketNotifier::Exception);
        return sent;
    }

    int MsUntilNextTimer() const {
        int soonest = -1;
        for (const auto &[id, timer] : timers_) {
            // A timer inside its own event is not sent again by a nested loop, so it must not
            // shorten that loop's wait either.
            if (timer.firing) continue;
            const int ms = MsFromNow(timer.due);
            if (soonest < 0 || ms < soonest) soonest = ms;
            if (soonest == 0) break;
        }
        return soonest;
    }

    // Sends every timer that is due its event, once a pass; a timer may
    // stop itself or others meanwhile, so each is looked up anew.
    int ActivateTimers() {
        // One reading of the clock serves the whole pass, so a timer falling due while others run
        // waits for the next pass.
        const Clock::time_point now = Clock::now();
        std::vector<int> due;  // a timer's event may run a loop of its own, and this in it
        for (const auto &[id, timer] : timers_)
            if (!timer.firing && timer.due <= now) due.push_back(id);
        int sent = 0;
        for (const int id : due) {
            auto found = timers_.find(id);
            if (found == timers_.end()) continue;
            Timer &timer = found->second;
            // The next time from the last, unless that has passed too.
            timer.due += timer.interval;
            // Counting from the last due time keeps the rhythm. With an interval of 100, a timer
            // due at 1000 and served at 1030 is next due at 1100; served at 1250, it has missed
            // 1100 and 1200, which are skipped, and is next due at 1350.
            if (timer.due <= now) timer.due = now + timer.interval;
            timer.firing = true;
            QObject *object = timer.object;
            QTimerEvent event(id);
            QCoreApplication::sendEvent(object, &event);
            // The event may have erased the timer, which leaves the reference above dangling, so
            // the flag is cleared through a new lookup.
            found = timers_.find(id);
            if (found != timers_.end()) found->second.firing = false;
            ++sent;
        }
        return sent;
    }

    int epoll_ = -1;
    int wake_ = -1;
    std::unordered_map<int, Watched> watched_;
    // Ordered by id, so timers due in the same pass fire in order of their ids, not of their due
    // times.
    std::map<int, Timer> timers_;
    std::atomic<bool> interrupted_{false};  // interrupt() may come from another thread
};

}  // namespace

std::unique_ptr<QAbstractEventDispatcher> MakeEpollDispatcher() {
    auto dispatcher = std::make_unique<EpollDispatcher>();
    // Without both descriptors there is no usable loop; on null, InitConsoleRuntime sets no
    // dispatcher and Qt picks its own.
    if (!dispatcher->valid()) return nullptr;
    return dispatcher;
}

#else

std::unique_ptr<QAbstractEventDispatcher> MakeEpollDispatcher() { return nullptr; }

#endif
