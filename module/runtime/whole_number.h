// Turning a double into a whole number of bars.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Truncation toward zero into 32 bits, made total: NaN gives 0, and values
// beyond the 32-bit range (infinities included) saturate at its ends.
inline std::int32_t TruncateToInt32(double x) {
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(x)) return 0;
    if (x <= kMin) return std::numeric_limits<std::int32_t>::min();
    if (x >= kMax) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(x);
}
