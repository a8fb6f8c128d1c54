/*
 * Writes a double for people to read, either at fixed decimals or as its exact shortest digits.
 * WithThousands then groups the result, except where a non-finite or extreme value is returned as
 * its bare shortest text.
 */
#include "program/output/price_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "program/output/number_text.h"
#include "program/output/value_axis.h"

namespace wvad {

namespace {

// The most decimals a price is written with.
constexpr int kMostDecimals = 12;

}  // namespace

std::string PriceText(double value, int decimals) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        std::string text;
        AppendShortest(text, value);
        return text;
    }
    // Below 1e15 a sign, at most 16 digits after rounding up, a point and 12 decimals come to 30
    // characters, so the conversion fits.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                   std::clamp(decimals, 0, kMostDecimals)).ptr;
    std::string written(text, end);
    if (written.find_first_not_of("-0.") == std::string::npos && written[0] == '-') written.erase(0, 1);  // no "-0.00"
    return WithThousands(std::move(written));
}

std::string GroupedText(double value) {
    std::string text;
    AppendShortest(text, value);
    if (!std::isfinite(value) || text.find('e') != std::string::npos) return text;
    return WithThousands(std::move(text));
}

}  // namespace wvad
