// The reader's number and time parsing, where a slip would change a value
// without any message: every accepted text must give the double that
// from_chars gives for the same number written plainly, and every time its
// instant.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "program/input/bar_number.h"
#include "program/input/bar_time.h"
#include "program/input/currency.h"

namespace wvad {

namespace {

// The reference the readers are held to. The result of from_chars is not looked at and value stays
// 0 on failure, so the text must already be in its form: no group marks, no suffix and no leading
// '+', which from_chars refuses. That is why "+7.25" is paired with "7.25" below.
double Plain(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Doubles are compared by their bits because == takes -0 and 0 as equal and would let a lost minus
// sign pass. memcpy copies the representation without breaking the aliasing rules.
std::uint64_t Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(BarNumber, DecimalsReadAsFromCharsReadsThem) {
    // The seed is fixed and the standard defines this engine's output, so a failing text comes up
    // again on the next run.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Up to 12 digits before the point and 9 after it, 21 in all: more than the 17 that tell
        // doubles apart, and more than a 64-bit integer can hold. Short and overlong digit runs
        // are therefore both tried.
        const int whole = static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 10);
        std::string text = random() % 4 == 0 ? "-" : "";
        text += std::to_string(random() % 9 + 1);
        for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + random() % 10);
        // The point is written only when digits follow, so a text such as "12." does not arise
        // here.
        if (fraction > 0) text += '.';
        for (int k = 0; k < fraction; ++k) text += static_cast<char>('0' + random() % 10);
        double value = 0;
        // The parse has to come first, since it fills value for the next line. ASSERT ends the
        // test at the first bad text instead of reporting up to 200,000 of them.
        ASSERT_EQ(ParseBarNumber(text, {'.', ','}, false, value), NumberResult::Ok) << text;
        ASSERT_EQ(Bits(value), Bits(Plain(text))) << text;
    }
}

TEST(BarNumber, EachWayOfWritingGivesThePlainValue) {
    // The marks are the decimal mark, then the group mark. plain is the same number as from_chars
    // takes it, with the suffix multiplied out: "3.46M" becomes "3460000".
    struct Case {
        const char* text;
        NumberMarks marks;
        bool suffixes;
        const char* plain;
    };
    // The marks alone decide what a point means: "1.000" is 1000 where '.' groups. A suffix must
    // not cost a bit through an extra rounding. 12345678901234567 lies above 2^53, where doubles
    // are 2 apart, so it is a tie that rounds to the even neighbour, 12345678901234568.
    const Case cases[] = {
        {"1,870,906", {'.', ','}, true, "1870906"},
        {"1.870.906", {',', '.'}, true, "1870906"},
        {"1.000", {',', '.'}, false, "1000"},
        {"1.234,56", {',', '.'}, false, "1234.56"},
        {"10,5", {',', '.'}, false, "10.5"},
        {"3.46M", {'.', ','}, true, "3460000"},
        {"1.00K", {'.', ','}, true, "1000"},
        {"2.5B", {'.', ','}, true, "2500000000"},
        {"15,00K", {',', '.'}, true, "15000"},
        {"28.41K", {'.', ','}, true, "28410"},
        {"3,31B", {',', '.'}, true, "3310000000"},
        {"0.000001B", {'.', ','}, true, "1000"},
        {"+7.25", {'.', ','}, false, "7.25"},
        {"1e3", {'.', ','}, false, "1000"},
        {"0.1", {'.', ','}, false, "0.1"},
        {"-0", {'.', ','}, false, "-0"},
        {"12345678901234567", {'.', ','}, false, "12345678901234567"},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(ParseBarNumber(c.text, c.marks, c.suffixes, value), NumberResult::Ok) << c.text;
        EXPECT_EQ(Bits(value), Bits(Plain(c.plain))) << c.text;
    }
}

TEST(BarNumber, MalformedAndMissingAreTold) {
    // Three failures are kept apart: text that is malformed, a number too large for a double
    // (1e999), and a placeholder for no value. "NaN" counts as missing and "inf" as no number,
    // although from_chars would accept both. Groups after the first need exactly three digits, so
    // "1,8700" fails.
    const std::pair<const char*, NumberResult> cases[] = {
        {"+-1", NumberResult::NotANumber},
        {"++1", NumberResult::NotANumber},
        {"1,87,0906", NumberResult::NotANumber},
        {"1,8700", NumberResult::NotANumber},
        {",100", NumberResult::NotANumber},
        {"1.5.0", NumberResult::NotANumber},
        {"1e3K", NumberResult::NotANumber},
        {"K", NumberResult::NotANumber},
        {"inf", NumberResult::NotANumber},
        {"1e999", NumberResult::OutOfRange},
        {"", NumberResult::Missing},
        {"-", NumberResult::Missing},
        {"null", NumberResult::Missing},
        {"NaN", NumberResult::Missing},
    };
    for (const auto& [text, expected] : cases) {
        double value = 0;
        // Suffixes are allowed here, so "K" fails for want of digits and "1e3K" for joining an
        // exponent to a suffix, not because the letter is unknown.
        EXPECT_EQ(ParseBarNumber(text, {'.', ','}, true, value), expected) << text;
    }
    double value = 0;
    // Under {'.', ','} the same text is one and a half. Here it must fail, not quietly turn into
    // 15.
    EXPECT_EQ(ParseBarNumber("1.5", {',', '.'}, false, value), NumberResult::NotANumber);  // '.' groups by three
}

// Signs before or after, with or without a (no-break) space, a minus either
// side of the sign; the number as ParseBarNumber reads it without the sign.
TEST(BarNumber, CurrencySignsAndCodesAreTakenOff) {
    struct Case {
        const char* text;
        NumberMarks marks;
        bool suffixes;
        const char* plain;
        const char* sign;
    };
    // Some literals are split after the sign, as in "\xC2\xA3" "0.75", because a hex escape takes
    // in every hex digit that follows it. The sign is expected back byte for byte in UTF-8, so the
    // full-width yen sign stays distinct from the ordinary one.
    const Case cases[] = {
        {"$191.49", {'.', ','}, false, "191.49", "$"},
        {"$1,234.50", {'.', ','}, false, "1234.50", "$"},
        {"191,49 \xE2\x82\xAC", {',', '.'}, false, "191.49", "\xE2\x82\xAC"},
        {"1.234,49\xC2\xA0\xE2\x82\xAC", {',', '.'}, false, "1234.49", "\xE2\x82\xAC"},
        {"\xE2\x82\xAC 10", {'.', ','}, false, "10", "\xE2\x82\xAC"},
        {"\xC2\xA3" "0.75", {'.', ','}, false, "0.75", "\xC2\xA3"},
        {"\xC2\xA5" "1,500", {'.', ','}, false, "1500", "\xC2\xA5"},
        {"\xEF\xBF\xA5" "12.5", {'.', ','}, false, "12.5", "\xEF\xBF\xA5"},
        {"\xE2\x82\xB9 2,450.10", {'.', ','}, false, "2450.10", "\xE2\x82\xB9"},
        {"US$ 19.90", {'.', ','}, false, "19.90", "US$"},
        {"19.90US$", {'.', ','}, false, "19.90", "US$"},
        {"R$ 10,50", {',', '.'}, false, "10.50", "R$"},
        {"12.5 USD", {'.', ','}, false, "12.5", "USD"},
        {"-$1.50", {'.', ','}, false, "-1.50", "$"},
        {"$-1.50", {'.', ','}, false, "-1.50", "$"},
        {"$3.46M", {'.', ','}, true, "3460000", "$"},
    };
    for (const Case& c : cases) {
        double value = 0;
        std::string_view sign;
        EXPECT_EQ(ParseCurrency(c.text, c.marks, c.suffixes, value, sign), NumberResult::Ok) << c.text;
        EXPECT_EQ(Bits(value), Bits(Plain(c.plain))) << c.text;
        EXPECT_EQ(sign, c.sign) << c.text;
    }
    // Each text lacks a part or has one too many: no number, no currency ("10"), two currency
    // signs, two number signs, or a four-letter code. "$1.5M" fails only because suffixes are off
    // in this loop; "$3.46M" is read above with them on.
    for (const char* text : {"$", "$-", "$null", "-$-1", "$+-1", "$$1", "1$2", "10", "EUR", "1.5 EURO", "$1.5M"}) {
        double value = 0;
        std::string_view sign;
        // Any result but Ok will do, so which failure each text gives is left open.
        EXPECT_NE(ParseCurrency(text, {'.', ','}, false, value, sign), NumberResult::Ok) << text;
    }
}

TEST(BarTime, EachFormGivesItsInstant) {
    constexpr std::int64_t kJan2 = 1704153600;  // 2024-01-02 00:00 UTC
    // 34200 is 09:30, that is 9 * 3600 + 30 * 60. An offset is subtracted from the clock: 17:30 at
    // +08:00 and 04:30 at -05:00 are both 09:30 UTC. 12 AM is hour 0 and 12 PM hour 12. Dotted
    // dates with the year last put the day first without being told. Thirteen digits are
    // milliseconds, and a fraction of a second leaves Seconds as it is.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"2024-01-02", kJan2},
        {"2024/1/2", kJan2},
        {"2024.01.02", kJan2},
        {"20240102", kJan2},
        {"2024-01-02 09:30", kJan2 + 34200},
        {"2024-01-02T09:30:15", kJan2 + 34215},
        {"2024-01-02 09:30:15.750", kJan2 + 34215},
        {"2024-01-02T09:30:00Z", kJan2 + 34200},
        {"2024-01-02T17:30:00+08:00", kJan2 + 34200},
        {"2024-01-02 04:30:00-05:00", kJan2 + 34200},
        {"2024-01-02 04:30:00.000 GMT-0500", kJan2 + 34200},
        {"02.01.2024 12:30:00 GMT+0300", kJan2 + 34200},
        {"2024-01-02 17:30 UTC+8", kJan2 + 34200},
        {"2024-01-02 15:00 UTC+05:30", kJan2 + 34200},
        {"2024-01-02 09:30 GMT", kJan2 + 34200},
        {"2024-01-02 9:30 AM", kJan2 + 34200},
        {"2024-01-02 12:00 AM", kJan2},
        {"2024-01-02 12:30 PM", kJan2 + 45000},
        {"2024-01-02 1:00 pm", kJan2 + 46800},
        {"1704153600", kJan2},
        {"1704153600999", kJan2},
        {"-1", -1},
        {"31.01.2024", kJan2 + 29 * 86400},
        // One field as futures and FX files write it.
        {"20240102 093015", kJan2 + 34215},
        {"20240102 0930", kJan2 + 34200},
        {"20240102 09:30:15", kJan2 + 34215},
        {"20240102T093015", kJan2 + 34215},
    };
    for (const auto& [text, seconds] : cases) {
        const auto time = ParseBarTime(text);
        // ASSERT, not EXPECT: the next line dereferences the result, which must hold a time by
        // then.
        ASSERT_TRUE(time) << text;
        EXPECT_EQ(time->Seconds, seconds) << text;
    }
    // With slashes and the year last, the order passed in decides. "02/01/2024" is 2 January with
    // the day first and 1 February, 30 days later, with the month first.
    EXPECT_EQ(ParseBarTime("01/31/2024", DateOrder::MonthFirst)->Seconds, kJan2 + 29 * 86400);
    EXPECT_EQ(ParseBarTime("02/01/2024", DateOrder::DayFirst)->Seconds, kJan2);
    EXPECT_EQ(ParseBarTime("02/01/2024", DateOrder::MonthFirst)->Seconds, kJan2 + 30 * 86400);
}

TEST(BarTime, WhatIsNoTimeIsRefused) {
    // A field out of range is refused, not carried over: 24:00 does not become the next day. A
    // bare offset needs more than "+8", though "UTC+8" is read above. Three offset digits, a colon
    // without minutes and 60 offset minutes fail too.
    for (const char* text : {"2024-02-30", "2024-13-01", "2024-01-02 24:00", "2024-01-02 13:00 PM", "2024-01-02 09:60",
                             "2024-01-02T09:30+8", "2024-01-02 09:30 GMT+123", "2024-01-02 09:30 UTC+24",
                             "2024-01-02 09:30 GMT-05:", "2024-01-02 09:30 GMT+0560", "13/13/2024", "2024-01-02x", "", "1.5", "20240102 25:00"})
        EXPECT_FALSE(ParseBarTime(text)) << text;
    // 13 cannot be a month, and the order asked for is kept: day and month are not swapped to make
    // the date fit.
    EXPECT_FALSE(ParseBarTime("13/01/2024", DateOrder::MonthFirst));
}

TEST(BarTime, CompactTimesOfDayOnlyBesideADate) {
    constexpr std::int64_t kJan2 = 1704153600;
    // 34260 is 09:31. The flag passed as true below admits a clock without colons beside a dated
    // text, and the form with colons still reads the same.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"2024-01-02 0931", kJan2 + 34260},
        {"20240102 093015", kJan2 + 34215},
        {"20240102 000000", kJan2},
        {"2024-01-02 09:31", kJan2 + 34260},
    };
    for (const auto& [text, seconds] : cases) {
        const auto time = ParseBarTime(text, DateOrder::Undecided, true);
        ASSERT_TRUE(time) << text;
        EXPECT_EQ(time->Seconds, seconds) << text;
    }
    const auto bare = ParseBarTime("0931", DateOrder::Undecided, true);
    // Both a refusal and a reading without a clock are accepted; only a time of day made from
    // these four digits would fail.
    EXPECT_TRUE(!bare || !bare->Shape.HasClock) << "a bare HHMM is never a time of day";
    // Five digits are neither HHMM nor HHMMSS, and the hour, minute and second limits hold without
    // colons as well: 24, 60 and 61 are refused.
    for (const char* text : {"2024-01-02 09315", "2024-01-02 2400", "2024-01-02 0960", "2024-01-02 093061"})
        EXPECT_FALSE(ParseBarTime(text, DateOrder::Undecided, true)) << text;
    // Without the flag a date with separators needs colons in its clock, whereas the eight-digit
    // date in "20240102 0930" is read above without it.
    EXPECT_FALSE(ParseBarTime("2024-01-02 0931")) << "a whole time has its colons";
}

TEST(BarTime, MonthsByNameInEachLanguage) {
    constexpr std::int64_t kDec31Of2010 = 1293753600, kJan2 = 1704153600;
    // Case is ignored for accented letters too, so the upper-case French month matches. Dots after
    // the month and the Spanish and Portuguese "de" are passed over. -31449600 is 364 days before
    // 1970, which is 2 January 1969.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"31-Dec-10", kDec31Of2010},
        {"31 Dec 2010", kDec31Of2010},
        {"Dec 31, 2010", kDec31Of2010},
        {"December 31, 2010", kDec31Of2010},
        {"DEC 31 2010", kDec31Of2010},
        {"31. Dez. 2010", kDec31Of2010},
        {"31.Dez.2010", kDec31Of2010},
        {"31. Dezember 2010", kDec31Of2010},
        {"31 d\xC3\xA9" "c. 2010", kDec31Of2010},  // d\xE9c.
        {"31 D\xC3\x89" "CEMBRE 2010", kDec31Of2010},  // D\xC9CEMBRE
        {"31-dic-2010", kDec31Of2010},
        {"31 de diciembre de 2010", kDec31Of2010},
        {"31/dez/2010", kDec31Of2010},
        {"31 de dezembro de 2010", kDec31Of2010},
        {"31 dicembre 2010", kDec31Of2010},
        {"2 Jan 24", kJan2},
        {"02-Jan-68", 3092688000},   // two-digit years as ever: 2068
        {"02-Jan-69", -31449600},    // and 1969
        {"2. J\xC3\xA4nner 2024", kJan2},  // J\xE4nner
        {"Jan 2, 2024 9:30 AM", kJan2 + 34200},
        {"02-Jan-2024 09:30:15", kJan2 + 34215},
        {"2 janv. 2024 17:30 UTC+8", kJan2 + 34200},
    };
    for (const auto& [text, seconds] : cases) {
        const auto time = ParseBarTime(text);
        ASSERT_TRUE(time) << text;
        EXPECT_EQ(time->Seconds, seconds) << text;
        // Either style passes, day first or month first; which of the two a given text gets is not
        // checked here.
        EXPECT_TRUE(time->Shape.Style == DateStyle::MonthName || time->Shape.Style == DateStyle::MonthNameFirst)
            << text;
    }
    // Each month of each language, abbreviated as its sites write it.
    const char* const months[][12] = {
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        {"Jan.", "Feb.", "M\xC3\xA4rz", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."},
        {"janv.", "f\xC3\xA9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\xC3\xBBt", "sept.", "oct.", "nov.",
         "d\xC3\xA9" "c."},
        {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"},
        {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"},
        {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
        {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre", "ottobre",
         "novembre", "dicembre"},
    };
    // The reader is not told the language, so a spelling shared by several, such as "mar", "mai"
    // or "set", has to mean the same month in each.
    for (const auto& language : months)
        for (int month = 1; month <= 12; ++month) {
            const std::string text = "1 " + std::string(language[month - 1]) + " 2024";
            const auto time = ParseBarTime(text);
            // The same day written in digits is the reference, so only the month name can make the
            // two differ. The month goes in unpadded, as in "2024-3-1".
            const auto numbers = ParseBarTime("2024-" + std::to_string(month) + "-1");
            ASSERT_TRUE(time) << text;
            EXPECT_EQ(time->Seconds, numbers->Seconds) << text;
        }
    // Day, month and year are all required, with separators between them, and the year has two or
    // four digits. "31 de 2010" shows that the filler word does not stand in for a month.
    for (const char* text : {"31-Dec", "Dec 2010", "31 Foo 2010", "32 Dec 2010", "Feb 30, 2024", "31 Dec 201",
                             "31 Dec 20100", "31Dec2010", "Dec 312, 2010", "Date", "Dec", "31 de 2010",
                             "31 Dec 2010x", "-31 Dec 2010"})
        EXPECT_FALSE(ParseBarTime(text)) << text;
}

TEST(BarTime, FractionsOfASecondToTheNanosecond) {
    // Fraction digits count from the left: ".5" is 500000000 and nine digits reach 1. A tenth
    // digit does not change the result. Unix times give their remainder: 250 milliseconds are
    // 250000000, and the 19-digit number, in nanoseconds, leaves 1.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"2024-01-02 09:30:15.750", 750000000}, {"2024-01-02 09:30:15.000000001", 1},
        {"2024-01-02 09:30:15.1234567891", 123456789}, {"2024-01-02 04:30:00.5-05:00", 500000000},
        {"1704153600250", 250000000}, {"1704153600000000001", 1}, {"2024-01-02 09:30:15", 0},
    };
    for (const auto& [text, nanos] : cases) {
        const auto time = ParseBarTime(text);
        ASSERT_TRUE(time) << text;
        EXPECT_EQ(time->Nanos, nanos) << text;
    }
}

TEST(BarTime, EightDigitsAreADateOrUnixSeconds) {
    const auto date = ParseBarTime("20240102");
    ASSERT_TRUE(date);
    // The date reading wins, but the digits would also do as Unix seconds, an instant in August
    // 1970, and the flag tells the caller so.
    EXPECT_TRUE(date->Shape.AlsoUnixSeconds);
    const auto seconds = ParseBarTime("20241399");  // no such date
    ASSERT_TRUE(seconds);
    // Month 13 and day 99 rule out a date, so the whole number is taken as seconds.
    EXPECT_EQ(seconds->Seconds, 20241399);
    EXPECT_EQ(seconds->Shape.Style, DateStyle::UnixSeconds);
}

}  // namespace

}  // namespace wvad
