#include "program/output/shortest_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "program/output/number_text.h"

namespace wvad {

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Eight digits of `value` (below 10^8), leading zeros kept: two halves and
// four pairs, none waiting long for another.
void WriteEightDigits(char* at, std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    std::memcpy(at, kDigitPairs + 2 * (high / 100), 2);
    std::memcpy(at + 2, kDigitPairs + 2 * (high % 100), 2);
    std::memcpy(at + 4, kDigitPairs + 2 * (low / 100), 2);
    std::memcpy(at + 6, kDigitPairs + 2 * (low % 100), 2);
}

// The digits of `value` end at `end`; returns where they begin.
char* DigitsBefore(char* end, std::uint64_t value) {
    while (value >= 100000000) {
        end -= 8;
        WriteEightDigits(end, static_cast<std::uint32_t>(value % 100000000));
        value /= 100000000;
    }
    auto rest = static_cast<std::uint32_t>(value);
    while (rest >= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (rest % 100), 2);
        rest /= 100;
    }
    if (rest >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * rest, 2);
    } else {
        *--end = static_cast<char>('0' + rest);
    }
    return end;
}

}  // namespace

// The digits are written where they go, each layout moving at most a few of
// them: a call of memcpy for a handful of bytes would cost as much as the rest.
char* WriteShortestQuickly(char* at, double value) {
    if (value == 0 || !std::isfinite(value)) return WriteShortest(at, value);
    const auto decimal = fmt::detail::dragonbox::to_decimal(value);
    // value = significand * 10^exponent, the significand without trailing zeros.
    const int exponent = decimal.exponent;
    if (exponent >= 0) return WriteShortest(at, value);  // a whole number: std::to_chars' own way
    const int count = fmt::detail::count_digits(decimal.significand);
    if (std::signbit(value)) *at++ = '-';
    const int whole = count + exponent;  // digits before the point
    if (whole > 0) {
        // The digits one place on, then those before the point moved back over it.
        DigitsBefore(at + 1 + count, decimal.significand);
        for (int i = 0; i < whole; ++i) at[i] = at[i + 1];
        at[whole] = '.';
        return at + 1 + count;
    }
    // Below 1: "0.00ddd" or "d.dde-XX", whichever is shorter, the first on a tie.
    const int shown = 1 - whole;  // the scientific exponent's size
    const int exponentLength = shown < 100 ? 2 : 3;
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + exponentLength;
    if (2 - exponent <= scientificLength) {
        *at++ = '0';
        *at++ = '.';
        for (int i = 0; i < -whole; ++i) *at++ = '0';
        DigitsBefore(at + count, decimal.significand);
        return at + count;
    }
    DigitsBefore(at + 1 + count, decimal.significand);
    at[0] = at[1];
    if (count > 1) {
        at[1] = '.';
        at += 1 + count;
    } else {
        at += 1;
    }
    *at++ = 'e';
    *at++ = '-';
    if (shown >= 100) *at++ = static_cast<char>('0' + shown / 100);
    std::memcpy(at, kDigitPairs + 2 * (shown % 100), 2);
    return at + 2;
}

}  // namespace wvad
