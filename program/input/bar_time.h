// Bar times: the forms accepted in a bar file, and dates for chart labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wvad {

// How a file writes dates whose year comes last (31.01.2024, 01/31/2024),
// or, for dates of three two-digit numbers, first (24/01/31: YearFirst).
enum class DateOrder { Undecided, DayFirst, MonthFirst, YearFirst };

enum class DateStyle : std::uint8_t {
    YearFirst,  // YYYY-MM-DD, YYYY/MM/DD, YYYY.MM.DD
    Compact,    // YYYYMMDD, YYYYMMDDHHMM, YYYYMMDDHHMMSS, YYMMDD
    YearLast,   // DD.MM.YYYY or MM/DD/YYYY, DD.MM.YY or MM/DD/YY
    MonthName,  // 31-Dec-10, 31 Dec 2010, 31. Dez. 2010, 31 dicembre 2010
    MonthNameFirst,  // Dec 31, 2010, December 31 2010
    UnixSeconds,  // the Unix units, coarsest first
    UnixMillis,
    UnixMicros,
    UnixNanos,
};

// What one time text looked like, for the reader's decisions and --verbose.
struct TimeShape {
    DateStyle Style = DateStyle::YearFirst;
    char DateSeparator = '-';
    bool HasClock = false, HasSeconds = false, HasFraction = false, TwelveHour = false, HasZone = false;
    bool CompactClock = false;  // HHMM or HHMMSS
    // The year in two digits: 00-68 are 2000-2068, 69-99 1969-1999 (as POSIX
    // strptime reads %y).
    bool TwoDigitYear = false;
    // A year-last date whose day and month are both 12 or less reads either way.
    bool DayFirstPossible = false, MonthFirstPossible = false;
    // Only digits, a valid YYYYMMDD[HHMM[SS]]: a Unix time too, if the
    // file's other times say so.
    bool AlsoUnixSeconds = false;
};

struct BarTime {
    std::int64_t Seconds = 0;  // Unix seconds, UTC
    std::uint32_t Nanos = 0;   // and the fraction of the second, in nanoseconds
    TimeShape Shape;
};

inline constexpr std::int64_t kYear2100 = 4102444800;  // 2100-01-01 00:00 UTC, in Unix seconds

// The coarsest Unix unit that puts `largest` before 2100 (seconds when none does).
DateStyle UnixUnitFor(std::int64_t largest);
std::int64_t UnixDivisor(DateStyle unit);
// `count` of `unit` in seconds, rounded down, and the nanoseconds past them.
std::int64_t UnixSeconds(std::int64_t count, DateStyle unit);
std::uint32_t UnixNanos(std::int64_t count, DateStyle unit);

// The year of a two-digit year.
inline unsigned FullYear(unsigned twoDigits) { return twoDigits + (twoDigits < 69 ? 2000 : 1900); }

// Any accepted form (see --help); a year-last date is read in `order`, day
// first when undecided; three two-digit numbers year first only when `order`
// is YearFirst. "HHMM" and "HHMMSS" follow a YYYYMMDD date in a whole time
// ("20240102 093000"); `compactClock` takes them after any date: the time
// of day from a column of its own. Months by name in English, German,
// French, Spanish, Portuguese and Italian. Nothing when the text is none of
// them.
std::optional<BarTime> ParseBarTime(std::string_view text, DateOrder order = DateOrder::Undecided,
                                    bool compactClock = false);

// "YYYY-MM-DD HH:MM" and the like, for --verbose.
std::string DescribeTimeShape(const TimeShape& shape, DateOrder order);

}  // namespace wvad
