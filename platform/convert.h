// Conversions of control values between the types a control can carry.
// Every conversion is defined for every input: NaN becomes 0 and values
// beyond the target range are clamped to it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

template <typename Int>
Int ClampToInt(double value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    if (t <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (t >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(t);
}
