/*
 * Turns the text of a bar's time into Unix seconds and such seconds into a date label.
 * ParseBarTime picks a form by length and dashes, checks each field, then counts days with
 * DaysFromCivil. FormatBarTime splits the seconds into days and a remainder and goes back through
 * CivilFromDays.
 */
#include "input/bar_time.h"

#include <charconv>
#include <cstdio>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2000-03-01 era is 5 and doe is 0, giving 5 * 146097 - 719468 = 11017 days.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; ParseBarTime tests the month before it calls this.
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Exactly `width` decimal digits at `at`.
std::optional<unsigned> Digits(std::string_view text, std::size_t at, std::size_t width) {
    if (at + width > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

std::optional<std::int64_t> ParseUnixSeconds(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so 12x is refused, as are an empty text and a value too
    // large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> ParseBarTime(std::string_view text) {
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return ParseUnixSeconds(text);
    // Ten digits of Unix seconds have the length of a date too; without dashes at 4 and 7 the text
    // is read as a number.
    if (text[4] != '-' || text[7] != '-') return ParseUnixSeconds(text);
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, *month))
        return std::nullopt;
    std::int64_t seconds = DaysFromCivil(*year, *month, *day) * 86400;
    if (text.size() == 10) return seconds;

    // The lengths still possible here, 16 and 19, make the fixed positions below valid.
    if ((text[10] != ' ' && text[10] != 'T') || text[13] != ':') return std::nullopt;
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2);
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    seconds += *hour * 3600 + *minute * 60;
    if (text.size() == 16) return seconds;

    if (text[16] != ':') return std::nullopt;
    const auto second = Digits(text, 17, 2);
    if (!second || *second > 59) return std::nullopt;
    return seconds + *second;
}

std::string FormatBarTime(std::int64_t unixSeconds, bool withTime) {
    // Rounds down rather than towards zero, so rest stays within 0 to 86399: -1 gives day -1 and
    // rest 86399, shown as 1969-12-31 23:59.
    const std::int64_t days = unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
    const std::int64_t rest = unixSeconds - days * 86400;
    const Civil date = CivilFromDays(days);
    char text[48];
    if (withTime)
        std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld", static_cast<long long>(date.year),
                      date.month, date.day, static_cast<long long>(rest / 3600),
                      static_cast<long long>(rest % 3600 / 60));
    else
        std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month,
                      date.day);
    return text;
}
