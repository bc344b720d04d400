// An action run once after a delay, on the window's thread, by the event
// loop (or by a waiting loop that processes events): the way to wait
// without holding the thread.
#pragma once

#include <functional>
#include <memory>

class SingleShot {
public:
    SingleShot();
    ~SingleShot();
    SingleShot(const SingleShot &) = delete;
    SingleShot &operator=(const SingleShot &) = delete;

    // Runs action after `milliseconds` (0: as soon as events are processed),
    // in place of whatever waited.
    void Start(int milliseconds, std::function<void()> action);
    void Cancel();
    bool Waiting() const;

private:
    struct Timer;
    std::unique_ptr<Timer> timer_;
};
