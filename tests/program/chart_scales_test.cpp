// The chart's parts: value axes for any finite range, calendar ticks, pixel
// columns that keep every spike, and text that stays well-formed XML.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "program/feed_side.h"
#include "program/output/bar_columns.h"
#include "program/output/chart_calendar.h"
#include "program/output/svg_text.h"
#include "program/output/time_ticks.h"
#include "program/output/value_axis.h"
#include "testing/bars.h"

namespace wvad {

namespace {

constexpr double kMax = std::numeric_limits<double>::max();

// Parses a label once its commas are gone, so "-20,000" is read as -20000. from_chars must consume
// the whole text, which catches stray characters after the digits. The result starts as NaN, so a
// label that does not parse also fails the caller's comparison, because NaN equals nothing.
double ReadBack(const std::string& label) {
    std::string plain;
    for (const char c : label)
        if (c != ',') plain += c;
    double value = std::numeric_limits<double>::quiet_NaN();
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    EXPECT_TRUE(error == std::errc() && end == plain.data() + plain.size()) << label;
    return value;
}

TEST(ValueAxis, EveryFiniteRangeGetsFewDistinctLabelsThatReadBack) {
    const struct {
        double low, high;
        bool fromZero;
    } ranges[] = {
        {28.3, 67.1, false},
        {100000000, 100000000.00000001, false},  // one unit in the last place apart
        {1e17, 1e17, false},
        {1e60, 3e60, false},
        {-kMax, kMax, false},
        {kMax, kMax, false},
        {-kMax, -kMax, false},
        {4.9e-324, 1e-300, false},
        {0, 0, false},
        {-15000, 47293.8, false},
        {0, 5e6, true},
        {0, kMax, true},
        {0, 0, true},
        {1, 0, false},  // nothing to draw
        {-1e-5, 1e-5, false},
        {123456789012.5, 123456789012.75, false},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.low << " to " << r.high);
        // The row {1, 0} has its ends reversed and must still give a finite axis with Low below
        // High, as must the rows whose two ends are equal.
        const ValueAxis axis(r.low, r.high, r.fromZero);
        ASSERT_TRUE(std::isfinite(axis.Low()) && std::isfinite(axis.High()));
        EXPECT_LT(axis.Low(), axis.High());
        const auto& ticks = axis.Ticks();
        ASSERT_GE(ticks.size(), 2u);
        EXPECT_LE(ticks.size(), 12u);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            // Compared without tolerance: a label needs enough digits to give back the very double
            // of its tick, yet must stay within 24 characters, which rules out writing 1e60 digit
            // by digit.
            EXPECT_EQ(ReadBack(ticks[i].Label), ticks[i].Value) << ticks[i].Label;
            EXPECT_LE(ticks[i].Label.size(), 24u) << ticks[i].Label;
            const double fraction = axis.Fraction(ticks[i].Value);
            // Ticks get a slack of 1e-9 for rounding. The ends of the data, checked below, get
            // none.
            EXPECT_TRUE(fraction >= -1e-9 && fraction <= 1 + 1e-9) << ticks[i].Label;
            if (i > 0) {
                EXPECT_LT(ticks[i - 1].Value, ticks[i].Value) << ticks[i].Label;
            }
        }
        // Skips the reversed row, whose ends need not lie on the axis.
        if (r.low <= r.high) {
            for (const double v : {r.low, r.high}) {
                const double fraction = axis.Fraction(v);
                EXPECT_TRUE(fraction >= 0 && fraction <= 1) << v << " at " << fraction;
            }
        }
        if (r.fromZero) {
            EXPECT_EQ(ticks.front().Value, 0);
        }
    }
}

TEST(ValueAxis, FewerStepsUpToTheLargestDouble) {
    for (const int steps : {1, 2, 3}) {
        const ValueAxis axis(0, kMax, true, steps);
        EXPECT_GE(axis.Ticks().size(), 2u) << steps;
        EXPECT_TRUE(std::isfinite(axis.Fraction(kMax))) << steps;
    }
}

TEST(ValueAxis, LabelsWithThousandsSeparatorsAndTheLastValueToFourDigits) {
    const ValueAxis wvad(-15000, 47293.8);
    std::string labels;
    for (const AxisTick& tick : wvad.Ticks()) labels += tick.Label + " ";
    // The ticks enclose the data instead of starting at it: steps of 20,000 run from -20,000,
    // below -15000, to 60,000, above 47293.8.
    EXPECT_EQ(labels, "-20,000 0 20,000 40,000 60,000 ");
    EXPECT_EQ(wvad.ValueLabel(-851.5358946453619), "-851.5");
    EXPECT_EQ(wvad.ValueLabel(4837.7065760831865), "4,838");
    EXPECT_EQ(wvad.ValueLabel(0), "0");
    EXPECT_EQ(ValueAxis(28.3, 67.1).ValueLabel(57.45), "57.45");
    // In exponent form four digits follow the point, so 2.123456e60 rounds to 2.1235e60, while
    // 57.45 above has four digits in all.
    EXPECT_EQ(ValueAxis(1e60, 3e60).ValueLabel(2.123456e60), "2.1235e60");
    // Groups are counted leftwards from the decimal point; the sign and the decimals take no part,
    // so the 125 stays as it is.
    EXPECT_EQ(WithThousands("-1234567.125"), "-1,234,567.125");
    EXPECT_EQ(WithThousands("123"), "123");
}

TEST(ChartCalendar, EveryUnixTimeFormatsWithoutOverflow) {
    const struct {
        std::int64_t time;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00"},
        {-1, "1969-12-31 23:59"},
        {1704186000, "2024-01-02 09:00"},
        {951782400, "2000-02-29 00:00"},
        {std::numeric_limits<std::int64_t>::min(), "-292277022657-01-27 08:29"},
        {std::numeric_limits<std::int64_t>::max(), "292277026596-12-04 15:30"},
    };
    // Minutes are rounded down, not towards zero: -1 is 23:59:59 on the last day of 1969 and must
    // not become 1970. The two ends of int64 need a year of twelve digits, more than a 32-bit int
    // holds.
    for (const auto& c : cases) EXPECT_EQ(DateText(ToCivil(c.time), true), c.text);
}

std::vector<Bar> BarsEvery(std::int64_t start, std::int64_t step, int count) {
    std::vector<Bar> bars;
    // The bars differ in nothing but their time. The product is computed in 64 bits, and a start
    // at the int64 minimum with a step of its maximum allows two bars at most: the second lies at
    // -1, while a third would overflow.
    for (int i = 0; i < count; ++i) bars.push_back(BarOf(MakeBar(10, 11, 9, 10.5, 100, start + i * step)));
    return bars;
}

std::string Describe(const std::vector<TimeTick>& ticks) {
    std::string text;
    // Writes "label/context " for a tick with a context and "label " for one without, so a missing
    // or surplus date shows up in the compared text.
    for (const TimeTick& tick : ticks) text += tick.Label + (tick.Context.empty() ? "" : "/" + tick.Context) + " ";
    return text;
}

TEST(TimeTicks, CalendarBoundariesWithTheDateWrittenWhereItChanges) {
    const std::int64_t jan2024 = 1704067200;  // 2024-01-01 00:00 UTC
    // Four years of days: quarters, the year once below its first quarter.
    const auto daily = BarsEvery(jan2024, 86400, 4 * 365);
    const auto quarters = TimeTicks(BarSpanView(daily), BarColumns(daily.size(), 80, 1100));
    // The first bar is 1 January 2024, yet the first tick is April. It carries the year because no
    // tick stands before it; after that the year returns with January 2025.
    EXPECT_EQ(Describe(quarters).substr(0, 40), "Apr/2024 Jul Oct Jan/2025 Apr Jul Oct Ja");
    // Two days of minutes: hours, the date below the first and at midnight.
    const auto minutes = BarsEvery(jan2024 + 9 * 3600, 60, 2 * 1440);
    const std::string hours = Describe(TimeTicks(BarSpanView(minutes), BarColumns(minutes.size(), 80, 1100)));
    // The bars begin at 09:00 and the ticks fall on multiples of three hours, so the first is
    // 12:00. The text is cut after 30 characters, inside the fourth label.
    EXPECT_EQ(hours.substr(0, 30), "12:00/2024-01-01 15:00 18:00 2");
    EXPECT_NE(hours.find("00:00/2024-01-02 "), std::string::npos) << hours;
    // Times the calendar cannot label in room: every so many bars, in full.
    const auto ends = BarsEvery(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 2);
    // Here the date and time are the label itself and the context is empty, hence no slash. The
    // second bar is at minimum + maximum = -1.
    EXPECT_EQ(Describe(TimeTicks(BarSpanView(ends), BarColumns(ends.size(), 80, 1100))),
              "-292277022657-01-27 08:29 1969-12-31 23:59 ");
}

TEST(BarColumns, ManyBarsPerPixelKeepEverySpikeAndEveryBar) {
    const std::size_t bars = 1'000'003;
    const BarColumns columns(bars, 80, 1100.5);
    ASSERT_EQ(columns.Count(), 1100u);
    // A column has about 909.09 bars, so 909 and 910 lie at the first boundary, where ColumnOf and
    // FirstBar would disagree first if they rounded differently.
    for (std::size_t bar : {std::size_t{0}, std::size_t{909}, std::size_t{910}, bars - 1})
        EXPECT_TRUE(columns.FirstBar(columns.ColumnOf(bar)) <= bar && bar < columns.FirstBar(columns.ColumnOf(bar) + 1));
    // FirstBar also accepts the column after the last and gives the bar count, so the range from
    // FirstBar(c) to FirstBar(c + 1) holds for the last column too.
    EXPECT_EQ(columns.FirstBar(columns.Count()), bars);

    PlotLine line("WVAD");
    for (std::size_t i = 0; i < bars; ++i) line.Set(static_cast<std::int32_t>(i), 0.0);
    // Two neighbouring bars spike in opposite directions. In even shares (bar * 1100 / 1,000,003)
    // they come to 549.998 and 549.999, the same column, so that column has to keep both its
    // highest and its lowest value.
    line.Set(500'000, 1e6);
    line.Set(500'001, -1e6);
    const auto points = ColumnLine(HostPlotSeries(line), columns);
    // Four points are enough for a column's first, lowest, highest and last values, so the output
    // grows with the width and not with the million bars.
    EXPECT_LE(points.size(), 4 * columns.Count());
    bool high = false, low = false;
    for (const LinePoint& p : points) high |= p.Value == 1e6, low |= p.Value == -1e6;
    EXPECT_TRUE(high && low);

    std::vector<Bar> few = BarsEvery(0, 60, 5);
    few[1].High = 50, few[3].Low = 1, few[4].Close = 3;
    // Five bars do not divide evenly into two columns. Bar 1 belongs to the first and bars 3 and 4
    // to the second, but bar 2 could go to either, so the volumes are checked by their sum, 5 *
    // 100.
    const auto candles = ColumnCandles(BarSpanView(few), BarColumns(few.size(), 0, 2));
    ASSERT_EQ(candles.size(), 2u);
    EXPECT_EQ(candles[0].High, 50);
    EXPECT_EQ(candles[1].Low, 1);
    EXPECT_EQ(candles[1].Close, 3);
    EXPECT_EQ(candles[0].Volume + candles[1].Volume, 500);
}

// A line breaks where a bar holds no value or one that is not finite, and a
// column's points start a segment only after such a break; the same whether
// every bar was plotted or not.
TEST(BarColumns, ALineBreaksAtMissingAndNonFiniteValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<std::optional<double>> values;
        std::vector<LinePoint> points;
    } cases[] = {
        {{1.0, std::nullopt, nan, 2.0, 3.0, 4.0}, {{0, 1, true}, {1, 2, true}, {2, 3, false}, {2, 4, false}}},
        {{1.0, 5.0, nan, 2.0, 3.0, 4.0}, {{0, 1, true}, {0, 5, false}, {1, 2, true}, {2, 3, false}, {2, 4, false}}},
    };
    const BarColumns columns(6, 0, 3);  // two bars a column
    ASSERT_EQ(columns.FirstBar(1), 2u);
    for (const auto& c : cases) {
        PlotLine line("WVAD");
        // An empty optional is never passed to Set, while NaN is, so the first row has a bar
        // without a value and the second has all six plotted.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            if (c.values[i]) line.Set(static_cast<std::int32_t>(i), *c.values[i]);
        // In the first row column 0 keeps 1, column 1 keeps 2 and column 2 keeps 3 and 4. The gap
        // at bars 1 and 2 makes the 2 start a segment; the 3 follows it directly and so continues
        // the line across the column boundary.
        const auto points = ColumnLine(HostPlotSeries(line), columns);
        ASSERT_EQ(points.size(), c.points.size()) << c.values.size();
        for (std::size_t k = 0; k < points.size(); ++k) {
            EXPECT_EQ(points[k].Column, c.points[k].Column) << k;
            EXPECT_EQ(points[k].Value, c.points[k].Value) << k;
            EXPECT_EQ(points[k].StartsSegment, c.points[k].StartsSegment) << k;
        }
    }
}

TEST(SvgText, EscapedAndReplacedSoAnyBytesAreWellFormedXml) {
    const struct {
        std::string_view in;
        const char* out;
    } cases[] = {
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
        {"caf\xE9.csv", "caf\xEF\xBF\xBD.csv"},            // Latin-1
        {"\x01\x7F\t", "\xEF\xBF\xBD\x7F&#9;"},               // a control character; DEL is allowed
        {"\xE9\x9B\xB6\xE7\xBA\xBF", "\xE9\x9B\xB6\xE7\xBA\xBF"},  // 零线
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong
        {"\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+FFFF
        {"\xF0\x9F\x93\x88", "\xF0\x9F\x93\x88"},
        {"\xE9\x9B", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
    };
    // Each bad byte gets its own U+FFFD (EF BF BD), not each bad sequence: the surrogate's three
    // bytes give three. A tab is written as a reference because an XML parser turns a raw one in
    // an attribute into a space.
    for (const auto& c : cases) EXPECT_EQ(XmlText(c.in), c.out) << c.in;
    // Counts characters, not bytes: two of three bytes each and twelve of ASCII make 14, where
    // size() would give 18.
    EXPECT_EQ(CharacterCount("\xE9\x9B\xB6\xE7\xBA\xBF (zero line)"), 14u);
}

TEST(SvgText, CoordinatesToATenth) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{80, "80"}, {80.25, "80.3"}, {-0.04, "0"}, {-0.3, "-0.3"}, {-12.5, "-12.5"}, {1e300, "10000000"},
                 {std::nan(""), "10000000"}};
    for (const auto& c : cases) {
        std::string text;
        AppendCoordinate(text, c.value);
        // Halves round away from zero (80.25 gives 80.3), a value that rounds to zero loses its
        // sign, and huge values and NaN both become 10000000, so no "nan" or exponent gets into
        // the drawing.
        EXPECT_EQ(text, c.text) << c.value;
    }
}

}  // namespace

}  // namespace wvad
