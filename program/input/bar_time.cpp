/*
 * Reads one text as a time: seconds since 1970, nanoseconds, and a TimeShape that records how it
 * was written. ParseBarTime sends texts of digits alone to PackedCalendar and then Integer, and
 * the rest to ReadDate, with ReadNamedDate as second choice, followed by ReadClock. These readers
 * share a Cursor that moves along the text, and the text is accepted only if it is used up.
 * DescribeTimeShape turns the recorded shape back into a pattern for people to read.
 */
#include "program/input/bar_time.h"

#include <charconv>

#include "program/input/month_names.h"

namespace wvad {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
inline std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year. 1970-01-01 becomes year 1969, era 4, year of era 369, day of year 306,
    // day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The formula gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 2000 is a leap year, 1900 is not.
bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(unsigned y, unsigned m, unsigned d) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first, which keeps kDays[m - 1] inside the table.
    return m >= 1 && m <= 12 && d >= 1 && d <= (m == 2 && IsLeap(y) ? 29 : kDays[m - 1]);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text: each step takes what it reads or takes nothing.
struct Cursor {
    const char* at;
    const char* end;

    bool Done() const { return at == end; }
    // The '\0' at the end matches no digit, sign or separator, so callers can compare without
    // asking for the end first.
    char Peek() const { return at < end ? *at : '\0'; }
    bool Take(char c) {
        if (at < end && *at == c) return ++at, true;
        return false;
    }
    // From `least` to `most` digits.
    bool Number(int least, int most, unsigned& value) {
        // On false the digits already read stay consumed, so callers give up or work on a copy.
        // Callers ask for at most 9 digits, which fit in 32 bits. Digits beyond `most` are left
        // for the next step to refuse.
        value = 0;
        int n = 0;
        while (n < most && at < end && IsDigit(*at)) value = value * 10 + static_cast<unsigned>(*at++ - '0'), ++n;
        return n >= least;
    }
    void SkipSpaces() {
        while (at < end && *at == ' ') ++at;
    }
};

bool AllDigits(std::string_view text) {
    // Without this a lone "-" would pass in ParseBarTime as a negative number with no digits.
    if (text.empty()) return false;
    for (const char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

std::optional<BarTime> Integer(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses counts too large for 64 bits as well as text left over after the digits.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    BarTime time;
    // The unit is judged from this one value. 1704187800123 is too large for seconds but fits as
    // milliseconds, giving 1704187800 seconds and 123000000 nanoseconds. A negative count is
    // always taken as seconds.
    time.Shape.Style = UnixUnitFor(value);
    time.Seconds = UnixSeconds(value, time.Shape.Style);
    time.Nanos = UnixNanos(value, time.Shape.Style);
    return time;
}

// Eight, twelve or fourteen digits that are YYYYMMDD[HHMM[SS]] in 1970-2100,
// or six that are YYMMDD.
bool PackedCalendar(std::string_view text, BarTime& time) {
    // The text must be digits alone, as the helper below does not check. Other lengths, such as
    // the 10 digits of present-day Unix seconds, are left to Integer.
    if (text.size() != 6 && text.size() != 8 && text.size() != 12 && text.size() != 14) return false;
    const auto number = [&](std::size_t at, std::size_t width) {
        unsigned value = 0;
        for (std::size_t i = at; i < at + width; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
        return value;
    };
    TimeShape& shape = time.Shape;
    // The shape is written before the date is known to be good; on false the caller throws the
    // whole BarTime away.
    shape.TwoDigitYear = text.size() == 6;
    const std::size_t year = shape.TwoDigitYear ? 2 : 4;
    const unsigned y = shape.TwoDigitYear ? FullYear(number(0, 2)) : number(0, 4);
    const unsigned m = number(year, 2), d = number(year + 2, 2);
    const unsigned hour = text.size() > 8 ? number(8, 2) : 0, minute = text.size() > 8 ? number(10, 2) : 0;
    const unsigned second = text.size() > 12 ? number(12, 2) : 0;
    // Digits that form no date fall through to a Unix count: 20241345 has month 13 and is read as
    // seconds.
    if ((!shape.TwoDigitYear && (y < 1970 || y > 2100)) || !ValidDate(y, m, d) || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    shape.Style = DateStyle::Compact;
    shape.HasClock = text.size() > 8;
    shape.HasSeconds = text.size() > 12;
    // Eight digits could also be a count of seconds, so the doubt is recorded. DescribeTimeShape
    // also uses the flag to tell a time written in one run of digits from a date with a separate
    // clock.
    shape.AlsoUnixSeconds = true;
    time.Seconds = DaysFromCivil(y, m, d) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

// A letter of a word: ASCII, or any byte of a UTF-8 character beyond it.
bool IsWordByte(char c) {
    // The cast matters where char is signed: the two UTF-8 bytes of the "ä" in "März" would
    // otherwise be negative and end the word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

// The separators between a date's parts where a month is named: spaces,
// '-', '/', '.' and, before the year, ','. How many were taken.
int TakeSeparators(Cursor& c, bool comma) {
    // Runs and mixtures are taken whole, as in ". " or ", ". A count of 0 tells the caller that
    // the two parts touch.
    int taken = 0;
    for (char s = c.Peek(); s == ' ' || s == '-' || s == '/' || s == '.' || (comma && s == ','); s = c.Peek())
        ++c.at, ++taken;
    return taken;
}

// "de " as Spanish and Portuguese write it around the month ("31 de
// diciembre de 2010").
void SkipDe(Cursor& c) {
    // Setting bit 0x20 folds ASCII capitals to small letters. The space is required, so the start
    // of "Dec" or "dez" is not mistaken for this word.
    if (c.end - c.at >= 3 && (c.at[0] | 0x20) == 'd' && (c.at[1] | 0x20) == 'e' && c.at[2] == ' ') {
        c.at += 3;
        c.SkipSpaces();
    }
}

// A month's name or abbreviation, with the abbreviation's point if any.
bool ReadMonthName(Cursor& c, unsigned& month, bool& point) {
    const char* const start = c.at;
    while (!c.Done() && IsWordByte(*c.at)) ++c.at;
    // A month of 0 stands for a word that names no month.
    month = MonthOfName(std::string_view(start, static_cast<std::size_t>(c.at - start)));
    if (month == 0) return false;
    point = c.Take('.');
    return true;
}

// A year of two or four digits.
bool ReadNamedDateYear(Cursor& c, TimeShape& shape, unsigned& y) {
    const char* const start = c.at;
    if (!c.Number(2, 4, y)) return false;
    const auto width = c.at - start;
    // Three digits fit neither form. Of five digits the last stays unread, and ParseBarTime then
    // refuses the text.
    if (width == 3) return false;
    shape.TwoDigitYear = width == 2;
    if (shape.TwoDigitYear) y = FullYear(y);
    return true;
}

// After the day: "-Dec-10", " Dec 2010", ". Dez. 2010", "/dez/2010",
// " de diciembre de 2010".
bool ReadMonthNameAfterDay(Cursor& c, TimeShape& shape, unsigned& y, unsigned& m) {
    // Only the first separator is remembered, for the description; the one before the year may
    // differ.
    const char separator = c.Peek();
    bool point = false;
    if (TakeSeparators(c, false) == 0) return false;
    SkipDe(c);
    if (!ReadMonthName(c, m, point)) return false;
    // ReadMonthName has already taken the point of "31-Dez.2010", so no separator is left before
    // the year and the point has to count as one.
    if (TakeSeparators(c, true) == 0 && !point) return false;
    SkipDe(c);
    if (!ReadNamedDateYear(c, shape, y)) return false;
    shape.Style = DateStyle::MonthName;
    shape.DateSeparator = separator;
    return true;
}

// "Dec 31, 2010", "December 31 2010".
bool ReadMonthNameFirst(Cursor& c, TimeShape& shape, unsigned& y, unsigned& m, unsigned& d) {
    bool point = false;
    if (!ReadMonthName(c, m, point) || TakeSeparators(c, false) == 0) return false;
    // The digit test refuses "Dec 2010", which would otherwise read as day 20 with "10" left over.
    if (!c.Number(1, 2, d) || IsDigit(c.Peek())) return false;
    if (TakeSeparators(c, true) == 0 || !ReadNamedDateYear(c, shape, y)) return false;
    shape.Style = DateStyle::MonthNameFirst;
    // Fixed, as DescribeTimeShape writes this style with its own spacing whatever the file used.
    shape.DateSeparator = ' ';
    return true;
}

// The date part; `c` stands after it.
bool ReadDate(Cursor& c, DateOrder order, BarTime& time, std::int64_t& days) {
    // The number of leading digits selects the form: 8 or 6 for a packed date, 4 for a year, 1 or
    // 2 for a day, a month or, if asked for, a short year. A false return may leave `c` and the
    // shape half changed, and the caller resets both.
    TimeShape& shape = time.Shape;
    const Cursor start = c;
    unsigned first = 0;
    if (!c.Number(1, 8, first)) return false;
    const auto width = c.at - start.at;
    unsigned y = 0, m = 0, d = 0;
    if (width == 8 || width == 6) {
        shape.Style = DateStyle::Compact;
        shape.TwoDigitYear = width == 6;
        // 20240102 splits into 2024, 1 and 2. Texts of digits alone never get here, so this is a
        // packed date with something after it, such as "20240102 093000", and no Unix count can be
        // meant.
        y = shape.TwoDigitYear ? FullYear(first / 10000) : first / 10000, m = first / 100 % 100, d = first % 100;
    } else if (width == 4) {
        const char separator = c.Peek();
        if (separator != '-' && separator != '/' && separator != '.') return false;
        ++c.at;
        // The same separator has to stand in both places: "2024-01/02" is refused.
        if (!c.Number(1, 2, m) || !c.Take(separator) || !c.Number(1, 2, d)) return false;
        shape.Style = DateStyle::YearFirst;
        shape.DateSeparator = separator;
        y = first;
    } else if (width <= 2) {
        const char separator = c.Peek();
        if (separator != '-' && separator != '/' && separator != '.') return false;
        ++c.at;
        unsigned second = 0;
        if (!c.Number(1, 2, second) || !c.Take(separator)) return false;
        const Cursor last = c;
        if (!c.Number(1, 4, y)) return false;
        const auto lastWidth = c.at - last.at;
        // The last number is the day for --date-order ymd, else the year.
        if (order == DateOrder::YearFirst ? lastWidth > 2 : lastWidth != 2 && lastWidth != 4) return false;
        shape.DateSeparator = separator;
        shape.TwoDigitYear = lastWidth <= 2;
        if (shape.TwoDigitYear && order == DateOrder::YearFirst) {
            // YY/MM/DD, as asked for.
            if (width != 2) return false;
            shape.Style = DateStyle::YearFirst;
            // The order of these assignments matters: y still holds the last number, the day,
            // until it is overwritten. "24/01/02" gives day 2, month 1 and the year from 24.
            d = y, m = second, y = FullYear(first);
        } else {
            // --date-order ymd speaks of two-digit years alone.
            if (order == DateOrder::YearFirst) return false;
            if (shape.TwoDigitYear) y = FullYear(y);
            shape.Style = DateStyle::YearLast;
            // Both readings are tested whatever the order asked for. 13/02/2024 is possible only
            // day first, 02/13/2024 only month first, 03/04/2024 both ways.
            shape.DayFirstPossible = ValidDate(y, second, first);
            shape.MonthFirstPossible = ValidDate(y, first, second);
            // With neither of the two orders asked for, day first wins wherever it gives a date,
            // so 03/04/2024 is 3 April. An order that was asked for is kept even if it fails:
            // 02/13/2024 read day first is refused by the ValidDate check below.
            const bool dayFirst = order == DateOrder::MonthFirst ? false
                                  : order == DateOrder::DayFirst ? true
                                                                 : shape.DayFirstPossible;
            d = dayFirst ? first : second;
            m = dayFirst ? second : first;
        }
    } else {
        return false;
    }
    if (!ValidDate(y, m, d)) return false;
    days = DaysFromCivil(y, m, d);
    return true;
}

// A date with its month by name, the day first or the month first; as
// ReadDate reads, where it has read no date. Out of line: the row loop's
// usual dates never come here.
[[gnu::noinline]] bool ReadNamedDate(Cursor& c, TimeShape& shape, std::int64_t& days) {
    unsigned y = 0, m = 0, d = 0;
    // A digit means the day comes first, anything else has to be a month's name. A third digit
    // after the day refuses the text.
    if (IsDigit(c.Peek())) {
        if (!c.Number(1, 2, d) || IsDigit(c.Peek()) || !ReadMonthNameAfterDay(c, shape, y, m)) return false;
    } else if (!ReadMonthNameFirst(c, shape, y, m, d)) {
        return false;
    }
    if (!ValidDate(y, m, d)) return false;
    days = DaysFromCivil(y, m, d);
    return true;
}

// "HHMM" or "HHMMSS", a time of day from a column of its own.
bool ReadPackedClock(Cursor& c, TimeShape& shape, unsigned& hour, unsigned& minute, unsigned& second) {
    // Works on a copy, and `c` and the outputs change only on success, so ReadClock can try
    // "HH:MM" from the same place.
    Cursor digits = c;
    unsigned packed = 0;
    if (!digits.Number(4, 6, packed) || IsDigit(digits.Peek()) || digits.Peek() == ':') return false;
    const auto width = digits.at - c.at;
    if (width == 5) return false;
    // The seconds are split off before the division: 093015 is read as 93015, gives second 15 and
    // leaves 930, which is 9 hours and 30 minutes.
    if (width == 6) second = packed % 100, packed /= 100;
    hour = packed / 100, minute = packed % 100;
    shape.HasSeconds = width == 6;
    shape.CompactClock = true;
    c = digits;
    return true;
}

// "HH:MM[:SS[.fff]][ AM|PM][Z|±HH:MM]", or with `compact` "HHMM[SS]" too;
// the zone's offset is taken off.
bool ReadClock(Cursor& c, TimeShape& shape, std::int64_t& seconds, std::uint32_t& nanos, bool compact) {
    unsigned hour = 0, minute = 0, second = 0;
    const bool packedRead = compact && ReadPackedClock(c, shape, hour, minute, second);
    if (packedRead) {
        // The hour is not tested yet, because its range depends on whether AM or PM follows.
        if (minute > 59 || second > 59) return false;
    } else if (!c.Number(1, 2, hour) || !c.Take(':') || !c.Number(2, 2, minute) || minute > 59) {
        return false;
    }
    if (!packedRead && c.Take(':')) {
        if (!c.Number(2, 2, second) || second > 59) return false;
        shape.HasSeconds = true;
        if (c.Take('.')) {
            // To the nanosecond; finer digits are cut off.
            const char* const start = c.at;
            unsigned fraction = 0;
            if (!c.Number(1, 9, fraction)) return false;
            // Scales up to nine digits: ".5" becomes 500000000 and ".123" becomes 123000000.
            for (auto digits = c.at - start; digits < 9; ++digits) fraction *= 10;
            nanos = fraction;
            while (IsDigit(c.Peek())) ++c.at;
            shape.HasFraction = true;
        }
    }
    // Most times end here: no AM/PM, no zone.
    if (c.Done()) {
        if (hour > 23) return false;
        seconds = hour * 3600 + minute * 60 + second;
        shape.HasClock = true;
        return true;
    }
    // A copy looks past the spaces; `c` moves only if AM or PM is really there, so what is not
    // recognised stays unread.
    Cursor marker = c;
    marker.SkipSpaces();
    const char half = static_cast<char>(marker.Peek() | 0x20);
    if ((half == 'a' || half == 'p') && marker.end - marker.at >= 2 && (marker.at[1] | 0x20) == 'm') {
        if (hour < 1 || hour > 12) return false;
        // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
        hour = hour % 12 + (half == 'p' ? 12 : 0);
        marker.at += 2;
        c = marker;
        shape.TwelveHour = true;
    }
    if (hour > 23) return false;
    seconds = hour * 3600 + minute * 60 + second;

    Cursor zone = c;
    zone.SkipSpaces();
    const bool named = zone.end - zone.at >= 3 && (std::string_view(zone.at, 3) == "GMT" ||
                                                   std::string_view(zone.at, 3) == "UTC");
    if (named) {
        // "GMT-0500", "UTC+8", "GMT+05:30", or the name alone.
        zone.at += 3;
        shape.HasZone = true;
        c = zone;
        // A bare name means no offset, so the seconds stand as they are.
        if (zone.Peek() != '+' && zone.Peek() != '-') {
            shape.HasClock = true;
            return true;
        }
        const bool east = *zone.at++ == '+';
        unsigned zh = 0, zm = 0;
        const Cursor hours = zone;
        if (!zone.Number(1, 4, zh)) return false;
        const auto digits = zone.at - hours.at;
        if (digits == 4) {
            // The minutes have to be taken before zh is divided: "-0500" reads as 500, giving 0
            // minutes and 5 hours.
            zm = zh % 100, zh /= 100;
        } else if (digits == 3 || (zone.Take(':') && !zone.Number(2, 2, zm))) {
            return false;
        }
        if (zh > 23 || zm > 59) return false;
        const std::int64_t offset = zh * 3600 + zm * 60;
        // A zone east of UTC is ahead of it, so its offset is subtracted: 01:00 at +05:30 gives
        // -16200 seconds, which is 19:30 of the day before once ParseBarTime adds the date.
        seconds -= east ? offset : -offset;
        c = zone;
    } else if (zone.Take('Z')) {
        shape.HasZone = true;
        c = zone;
    } else if (zone.Peek() == '+' || zone.Peek() == '-') {
        const bool east = *zone.at++ == '+';
        unsigned zh = 0, zm = 0;
        // Without a name in front, only the full form "+05:30" is read; "+0530" and "+5" are
        // refused.
        if (!zone.Number(2, 2, zh) || !zone.Take(':') || !zone.Number(2, 2, zm) || zh > 23 || zm > 59) return false;
        const std::int64_t offset = zh * 3600 + zm * 60;
        seconds -= east ? offset : -offset;
        shape.HasZone = true;
        c = zone;
    }
    shape.HasClock = true;
    return true;
}

}  // namespace

// Tries the coarsest unit first and takes the first one that puts the value before 2100, so a
// count that would fit several units gets the coarsest.
DateStyle UnixUnitFor(std::int64_t largest) {
    for (const DateStyle unit :
         {DateStyle::UnixSeconds, DateStyle::UnixMillis, DateStyle::UnixMicros, DateStyle::UnixNanos})
        if (largest / UnixDivisor(unit) < kYear2100) return unit;
    return DateStyle::UnixSeconds;  // beyond 2100 in every unit: seconds, as written
}

std::int64_t UnixDivisor(DateStyle unit) {
    switch (unit) {
        case DateStyle::UnixMillis: return 1000;
        case DateStyle::UnixMicros: return 1000000;
        case DateStyle::UnixNanos: return 1000000000;
        // Also serves the styles that are not Unix counts.
        default: return 1;
    }
}

// Works as a pair with UnixNanos: -1500 milliseconds give -2 seconds and 500000000 nanoseconds,
// which add up to -1.5 seconds. The nanoseconds are thus never negative, and times before 1970
// still sort by seconds first and nanoseconds second.
std::int64_t UnixSeconds(std::int64_t count, DateStyle unit) {
    const std::int64_t divisor = UnixDivisor(unit);
    const std::int64_t quotient = count / divisor;
    return quotient - (count % divisor < 0);  // rounded down, before 1970 too
}

std::uint32_t UnixNanos(std::int64_t count, DateStyle unit) {
    const std::int64_t divisor = UnixDivisor(unit);
    std::int64_t rest = count % divisor;
    if (rest < 0) rest += divisor;
    return static_cast<std::uint32_t>(rest * (1000000000 / divisor));
}

std::optional<BarTime> ParseBarTime(std::string_view text, DateOrder order, bool compactClock) {
    if (text.empty()) return std::nullopt;
    const bool digitsOnly = AllDigits(text);
    if (digitsOnly || (text[0] == '-' && AllDigits(text.substr(1)))) {
        BarTime time;
        // The calendar reading goes first, so 20240102 is a day in 2024 and not a count of
        // seconds. Integer starts with a fresh BarTime if it fails.
        if (digitsOnly && PackedCalendar(text, time)) return time;
        return Integer(text);
    }

    BarTime time;
    Cursor c{text.data(), text.data() + text.size()};
    std::int64_t days = 0;
    if (!ReadDate(c, order, time, days)) {
        // ReadDate may have moved the cursor and filled part of the shape, so the second try
        // starts again from the beginning with both reset.
        c = Cursor{text.data(), text.data() + text.size()};
        time.Shape = TimeShape();
        if (!ReadNamedDate(c, time.Shape, days)) return std::nullopt;
    }
    time.Seconds = days * 86400;
    if (c.Done()) return time;
    // After 'T' the clock has to follow at once; after a space more spaces may come.
    if (!c.Take('T')) {
        if (!c.Take(' ')) return std::nullopt;
        c.SkipSpaces();
    }
    // "20240102 093000": a whole time as a futures or FX file writes it.
    const bool packedClock = compactClock || (time.Shape.Style == DateStyle::Compact && !time.Shape.TwoDigitYear);
    std::int64_t clock = 0;
    // Anything left after the clock refuses the whole text, so a time is never read from just the
    // front of a longer field.
    if (!ReadClock(c, time.Shape, clock, time.Nanos, packedClock) || !c.Done()) return std::nullopt;
    // The clock may be negative or above 86399 after a zone's offset, and adding it moves the date
    // along as needed.
    time.Seconds += clock;
    return time;
}

// `order` matters only for dates with the year last, where anything but MonthFirst is described as
// day first; the caller should pass the order the dates were really read in.
std::string DescribeTimeShape(const TimeShape& shape, DateOrder order) {
    std::string out;
    const std::string separator(1, shape.DateSeparator);
    switch (shape.Style) {
        case DateStyle::UnixSeconds: return "Unix seconds";
        case DateStyle::UnixMillis: return "Unix milliseconds";
        case DateStyle::UnixMicros: return "Unix microseconds";
        case DateStyle::UnixNanos: return "Unix nanoseconds";
        case DateStyle::Compact:
            if (shape.TwoDigitYear) {
                out = "YYMMDD";
                break;
            }
            // A time written as one run of digits already has its clock in the pattern, so it
            // returns before the clock is appended below. "20240102 093000" does not carry the
            // flag and becomes "YYYYMMDD HHMMSS".
            if (shape.AlsoUnixSeconds)
                return shape.HasSeconds ? "YYYYMMDDHHMMSS" : shape.HasClock ? "YYYYMMDDHHMM" : "YYYYMMDD";
            out = "YYYYMMDD";
            break;
        case DateStyle::YearFirst: out = (shape.TwoDigitYear ? "YY" : "YYYY") + separator + "MM" + separator + "DD"; break;
        case DateStyle::MonthName:
        case DateStyle::MonthNameFirst: {
            const std::string year = shape.TwoDigitYear ? "YY" : "YYYY";
            if (shape.Style == DateStyle::MonthNameFirst)
                out = "Mon DD, " + year;
            else if (shape.DateSeparator == '.')
                out = "DD. Mon. " + year;
            else
                out = "DD" + separator + "Mon" + separator + year;
            out += " (months by name)";
            break;
        }
        case DateStyle::YearLast: {
            const std::string year = shape.TwoDigitYear ? "YY" : "YYYY";
            out = order == DateOrder::MonthFirst ? "MM" + separator + "DD" + separator + year + " (month first)"
                                                 : "DD" + separator + "MM" + separator + year + " (day first)";
            break;
        }
    }
    // The parts are added in the order ReadClock reads them, for example " HH:MM:SS.fff AM/PM with
    // a zone".
    if (shape.HasClock) {
        out += shape.CompactClock ? " HHMM" : " HH:MM";
        if (shape.HasSeconds) out += shape.CompactClock ? "SS" : ":SS";
        if (shape.HasFraction) out += ".fff";
        if (shape.TwelveHour) out += " AM/PM";
        if (shape.HasZone) out += " with a zone";
    }
    return out;
}

}  // namespace wvad
