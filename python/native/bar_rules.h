// The rules every bar keeps, whichever door it comes in by, as the program's
// reader keeps them: High not below Low, a volume not negative. NaN breaks
// neither (it is evaluated as it is).
#pragma once

#include <cstdint>

namespace wvad {

constexpr std::int64_t kNoFaultyBar = -1;

inline bool IsFaultyBar(double high, double low, double volume) { return high < low || volume < 0.0; }

// The first of bars [0, count) that breaks a rule, or kNoFaultyBar.
std::int64_t FirstFaultyBar(const double* high, const double* low, const double* volume, std::int64_t count);

}  // namespace wvad
