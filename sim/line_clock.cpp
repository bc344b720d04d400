#include "sim/line_clock.h"

#include <cerrno>
#include <ctime>

namespace sim {

Nanos Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * kSeconds + ts.tv_nsec;
}

void SleepUntil(Nanos t) {
    if (t <= Now()) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t / kSeconds);
    ts.tv_nsec = static_cast<long>(t % kSeconds);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace sim
