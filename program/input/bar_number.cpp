/*
 * Turns the text of a field into a double, trying the cheapest route first. ParseWritten takes off
 * a plus sign and a suffix and reads plain decimals where they stand; group marks, another decimal
 * mark or a suffix send the text through Rewrite's buffer. Both routes end in Convert, which falls
 * back on from_chars when ShortDecimal declines. Only a text that failed to parse is tested for
 * being a missing value.
 */
#include "program/input/bar_number.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace wvad {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `lower` must already be in lower case, as only `text` is folded, and only its ASCII letters.
bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (Lower(text[i]) != lower[i]) return false;
    return true;
}

// "123", "-123.45": up to 15 digits, so the digits are an exact integer and
// 10^k an exact double; one division then rounds as from_chars rounds.
bool ShortDecimal(const char* p, const char* end, double& value) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = p < end && *p == '-';
    p += negative;
    // A long run of digits can wrap this unsigned sum, but the 15-digit limit below then discards
    // it.
    std::uint64_t digits = 0;
    const char* const first = p;
    while (p < end && IsDigit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    std::ptrdiff_t whole = p - first, fraction = 0;
    // Returning false here only means that this shortcut does not apply: ".5" is left to
    // from_chars.
    if (whole == 0) return false;
    if (p < end && *p == '.') {
        const char* const point = ++p;
        while (p < end && IsDigit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = p - point;
        if (fraction == 0) return false;
    }
    if (p != end || whole + fraction > 15) return false;
    // "-123.45" gives digits 12345 and fraction 2, so 12345 / 100 is 123.45. The sign is put on
    // the double, not the integer, so "-0" comes out as negative zero.
    const double magnitude = static_cast<double>(digits) / kPowers[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

NumberResult Convert(const char* first, const char* last, double& value) {
    if (ShortDecimal(first, last, value)) return NumberResult::Ok;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) return NumberResult::OutOfRange;
    // from_chars stops at the first character it can't use, so `end` short of `last` means
    // trailing text, as in "12x". It also reads "inf" and "nan", which the finite test refuses.
    if (error != std::errc() || end != last || !std::isfinite(value)) return NumberResult::NotANumber;
    return NumberResult::Ok;
}

// The text in the form from_chars reads: group marks checked and dropped,
// the decimal mark a point, a suffix an exponent.
NumberResult Rewrite(std::string_view text, NumberMarks marks, int exponent, double& value) {
    char buffer[96];
    constexpr std::size_t kRoom = sizeof buffer - 4;  // "e9" and a spare
    std::size_t n = 0;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') buffer[n++] = text[i++];
    // The integer part: digits, or groups of three after a first of one to three.
    std::size_t run = 0;
    bool grouped = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            if (n >= kRoom) return NumberResult::NotANumber;
            buffer[n++] = c;
            ++run;
        } else if (c == marks.Group) {
            // "1,234,567" closes runs of 1 and 3 here and ends on a run of 3. ",123" fails for an
            // empty run and "1234,567" for a first run of 4; "12,34" gets through the loop and
            // fails on its last run of 2.
            if (run == 0 || (grouped ? run != 3 : run > 3)) return NumberResult::NotANumber;
            grouped = true;
            run = 0;
        } else {
            break;
        }
    }
    if (grouped && run != 3) return NumberResult::NotANumber;
    // The rest: fraction and exponent, no more group marks.
    for (; i < text.size(); ++i) {
        char c = text[i];
        // With a decimal comma and grouping points "1.234,5" reaches the buffer as "1234.5". A
        // second decimal mark is copied as a point too, and Convert then refuses the text because
        // from_chars stops there.
        if (c == marks.Decimal)
            c = '.';
        else if (c == '.' || c == ',')
            return NumberResult::NotANumber;
        if (n >= kRoom) return NumberResult::NotANumber;
        buffer[n++] = c;
    }
    if (exponent != 0) {
        for (std::size_t k = 0; k < n; ++k)
            if (buffer[k] == 'e' || buffer[k] == 'E') return NumberResult::NotANumber;
        buffer[n++] = 'e';
        // "2.5K" becomes "2.5e3". One character is enough because the exponent is 3, 6 or 9.
        buffer[n++] = static_cast<char>('0' + exponent);
    }
    return Convert(buffer, buffer + n, value);
}

// Declared ahead because ParseBarNumber uses it before its definition.
NumberResult ParseWritten(std::string_view text, NumberMarks marks, bool suffixes, double& value);

}  // namespace

bool IsMissingValue(std::string_view text) {
    return text.empty() || text == "-" || EqualsLower(text, "null") || EqualsLower(text, "nan");
}

NumberResult ParseBarNumber(std::string_view text, NumberMarks marks, bool suffixes, double& value) {
    const NumberResult result = ParseWritten(text, marks, suffixes, value);
    // "-" and "nan" come back as NotANumber and turn into Missing here. A signed "+nan" is not in
    // the list and stays NotANumber.
    if (result != NumberResult::Ok && IsMissingValue(text)) return NumberResult::Missing;
    return result;
}

namespace {

NumberResult ParseWritten(std::string_view text, NumberMarks marks, bool suffixes, double& value) {
    if (text.empty()) return NumberResult::Missing;
    if (text[0] == '+') {
        text.remove_prefix(1);
        // from_chars takes no leading plus, so it is dropped. A second sign is refused here, or
        // "+-5" would be read as -5.
        if (text.empty() || text[0] == '-' || text[0] == '+') return NumberResult::NotANumber;
    }
    int exponent = 0;
    if (suffixes) {
        switch (text.back()) {
            case 'K':
            case 'k': exponent = 3; break;
            case 'M':
            case 'm': exponent = 6; break;
            case 'B':
            case 'b': exponent = 9; break;
            default: break;
        }
        if (exponent != 0) {
            text.remove_suffix(1);
            // The suffix must follow a digit directly, so "K", "5.K" and "5 K" are refused.
            if (text.empty() || !IsDigit(text.back())) return NumberResult::NotANumber;
        }
    }
    // Most fields need no rewriting: read them where they stand.
    if (exponent == 0 && marks.Decimal == '.') {
        if (ShortDecimal(text.data(), text.data() + text.size(), value)) return NumberResult::Ok;
        // Without a group mark the text is already in from_chars form, which covers exponents and
        // more than 15 digits.
        if (text.find(marks.Group) == std::string_view::npos)
            return Convert(text.data(), text.data() + text.size(), value);
    }
    return Rewrite(text, marks, exponent, value);
}

}  // namespace

}  // namespace wvad
