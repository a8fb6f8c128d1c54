// Tolerant comparisons: differences inside EPSILON count as zero.
//
// Each difference is formed once and every test is an ordered comparison,
// which is false on NaN; Greater is the negation of LessEqual, so a NaN
// difference is "greater".
#pragma once

#include <cstdint>

#include "module/runtime/values.h"

inline bool IsZero(double x) { return x < EPSILON && x > -EPSILON; }
inline bool IsNegative(double x) { return x < -EPSILON; }
inline bool Equal(double a, double b) { return IsZero(a - b); }
inline bool Less(double a, double b) { return IsNegative(a - b); }
inline bool Less(std::int32_t a, double b) { return IsNegative(static_cast<double>(a) - b); }
inline bool LessEqual(double a, double b) { return Equal(a, b) || Less(a, b); }
inline bool Greater(double a, double b) { return !LessEqual(a, b); }
