// Monotonic time in nanoseconds and the byte timing of the sensor's line.
#pragma once

#include <cstdint>

#include "link/protocol.h"

namespace sim {

using Nanos = std::int64_t;

constexpr Nanos kMillis = 1'000'000;
constexpr Nanos kSeconds = 1'000'000'000;

// Line time of n bytes, computed from the bit rate each time so that a long
// schedule of bytes does not accumulate the rounding of one byte time.
constexpr Nanos ByteTimes(std::int64_t n) {
    return n * protocol::kBitsPerByte * kSeconds / protocol::kBaudRate;
}

// CLOCK_MONOTONIC now.
Nanos Now();

}  // namespace sim
