// Constants shared by all formula code.
#pragma once

#include <limits>

// The absolute tolerance of every price, count and length comparison.
inline constexpr double EPSILON = 1e-7;

// What a read of an unbound series, or of a negative number of bars ago, gives.
inline constexpr double INVALID_VALUE = std::numeric_limits<double>::max();
