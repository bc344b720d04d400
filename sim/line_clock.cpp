/*
 * Reads a clock that does not jump when the system time is set.
 */
#include "sim/line_clock.h"

#include <ctime>

namespace sim {

Nanos Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * kSeconds + ts.tv_nsec;
}

}  // namespace sim
