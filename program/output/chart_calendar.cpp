/*
 * Splits a Unix time into UTC calendar fields and writes them as zero-padded text. ToCivil does
 * all the arithmetic; the text functions read only its result and build on one another, the date
 * on the month and the month on the year.
 */
#include "program/output/chart_calendar.h"

#include <charconv>

namespace wvad {

namespace {

// Floor division, without the negation that overflows at INT64_MIN.
std::int64_t FloorDivide(std::int64_t value, std::int64_t by) {
    // C++ division rounds toward zero, so a negative remainder means one too many: -1 / 86400 is 0
    // and becomes -1, the day before the epoch. `by` must be positive.
    const std::int64_t quotient = value / by;
    return quotient - (value % by < 0 ? 1 : 0);
}

// `width` counts digits without the sign, so -5 at width 4 gives -0005; longer numbers are kept
// whole.
void AppendPadded(std::string& out, std::int64_t value, int width) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    const bool negative = value < 0;
    const auto digits = static_cast<int>(end - text) - (negative ? 1 : 0);
    if (negative) out += '-';
    out.append(static_cast<std::size_t>(digits < width ? width - digits : 0), '0');
    out.append(text + (negative ? 1 : 0), end);
}

}  // namespace

CivilTime ToCivil(std::int64_t unixSeconds) {
    const std::int64_t days = FloorDivide(unixSeconds, 86400);
    // Not unixSeconds - days * 86400: that product leaves the range at the ends.
    const std::int64_t secondOfDay = unixSeconds % 86400 + (unixSeconds % 86400 < 0 ? 86400 : 0);
    // H. Hinnant's days-to-civil; |days| < 1.1e14 keeps every step in range.
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDivide(z, 146097);
    // Never negative, because the era was floored, so the unsigned steps below hold for dates
    // before the epoch too.
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Years here run from March, so January and February belong to the next calendar year. Day 0
    // gives era 4, yoe 369 and mp 10: month 1 of 1600 + 369 + 1 = 1970.
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay % 3600 / 60), days};
}

std::string YearText(const CivilTime& time) {
    std::string out;
    AppendPadded(out, time.Year, 4);
    return out;
}

std::string MonthText(const CivilTime& time) {
    std::string out = YearText(time) + '-';
    AppendPadded(out, time.Month, 2);
    return out;
}

std::string DateText(const CivilTime& time, bool withTime) {
    std::string out = MonthText(time) + '-';
    AppendPadded(out, time.Day, 2);
    if (withTime) out += ' ' + ClockText(time);
    return out;
}

std::string MonthName(const CivilTime& time) {
    static constexpr const char* kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Month must be 1 to 12, as ToCivil returns it; nothing checks it here.
    return kNames[time.Month - 1];
}

std::string ClockText(const CivilTime& time) {
    std::string out;
    AppendPadded(out, time.Hour, 2);
    out += ':';
    AppendPadded(out, time.Minute, 2);
    return out;
}

}  // namespace wvad
