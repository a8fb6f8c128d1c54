// Doubles as text for people and spreadsheets: the shortest text that reads
// back to the same double, or that of the value rounded to some significant
// digits.
#pragma once

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

namespace wvad {

// Longest text either function writes: sign, 17 digits, point, "e-308".
inline constexpr std::size_t kMaxNumberText = 32;

// Writes at `at`, which has room for kMaxNumberText characters; returns the end.
// Every NaN is "nan": std::to_chars writes "-nan" for one with its sign bit
// set, and neither the sign nor the payload of a NaN is part of a value.
inline char* WriteShortest(char* at, double value) {
    // Zero is common (a zero line is on every bar), and std::to_chars takes
    // the long way to it.
    if (value == 0) {
        if (std::signbit(value)) *at++ = '-';
        *at++ = '0';
        return at;
    }
    if (std::isnan(value)) {
        std::memcpy(at, "nan", 3);
        return at + 3;
    }
    return std::to_chars(at, at + kMaxNumberText, value).ptr;
}

// `value` rounded to `digits` significant digits (1 to 17), written as the
// shortest text of that rounded double: 47293.799999999996 to 6 is "47293.8".
inline char* WriteSignificant(char* at, double value, int digits) {
    if (!std::isfinite(value) || value == 0) return WriteShortest(at, value);
    char text[kMaxNumberText];
    const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits - 1).ptr;
    double rounded = value;
    // Rounding up the largest doubles overflows: keep the value then.
    if (std::from_chars(text, end, rounded).ec != std::errc()) rounded = value;
    return WriteShortest(at, rounded);
}

inline void AppendShortest(std::string& out, double value) {
    char text[kMaxNumberText];
    out.append(text, WriteShortest(text, value));
}

}  // namespace wvad
