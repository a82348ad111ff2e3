// Floating values that came from a file or a device may be NaN, infinite or far out of range, and
// converting such a value to an integer is undefined. These conversions stop at the integer's
// ends and give 0 for NaN.
#pragma once

#include <cmath>
#include <limits>

template <typename Int>
constexpr Int clamp_to(double value) {
    if (std::isnan(value)) return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<Int>::max());
    if (value <= low) return std::numeric_limits<Int>::min();
    if (value >= high) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}
