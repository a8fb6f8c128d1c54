// The SVG chart of an intraday file with gaps (nights, a weekend): its time
// labels name bar times, its right edge the last bar's own close and volume,
// its warm-up the bars the plots' first values lean on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "program/feed_side.h"
#include "program/output/bar_columns.h"
#include "program/output/chart_calendar.h"
#include "program/output/bar_precision.h"
#include "program/output/price_text.h"
#include "program/output/svg_chart.h"
#include "program/output/time_ticks.h"
#include "testing/bars.h"

namespace wvad {

namespace {

constexpr std::int64_t kMonday = 1704672000;  // 2024-01-08 00:00 UTC
constexpr std::int64_t kOpen = 9 * 3600 + 30 * 60, kClose = 16 * 3600;

// `days` sessions of 09:30 to 16:00 (Monday to Friday) in bars of `step`
// seconds, prices in cents.
std::vector<Bar> Sessions(int days, std::int64_t step) {
    std::vector<Bar> bars;
    for (int day = 0, session = 0; session < days; ++day) {
        if (day % 7 >= 5) continue;  // the weekend
        ++session;
        for (std::int64_t t = kOpen; t < kClose; t += step) {
            const double base = 170 + static_cast<double>(bars.size() % 37) * 0.25;
            bars.push_back(BarOf(MakeBar(base, base + 0.5, base - 0.25, base + 0.1,
                                         40000 + static_cast<double>(bars.size() % 11), kMonday + day * 86400 + t)));
        }
    }
    return bars;
}

// The chart of `bars` with the plots `lines`, as the program draws it.
std::string Chart(const std::vector<Bar>& bars, const std::vector<PlotLine>& lines, std::int32_t lookback,
                  double averageLength, int threads = 1) {
    const BarSpanView view(bars);
    const HostEvaluation evaluated(view, TimeTexts(), lines, lookback, averageLength);
    return SvgChart(evaluated.View(), "t", threads);
}

// Each label is the time of a bar in the tick's column, at the label's unit.
void ExpectLabelsOnBars(const std::vector<Bar>& bars, const BarColumns& columns) {
    const auto ticks = TimeTicks(BarSpanView(bars), columns);
    ASSERT_GE(ticks.size(), 3u);
    for (const TimeTick& tick : ticks) {
        std::set<std::string> here;
        for (std::size_t bar = columns.FirstBar(tick.Column); bar < columns.FirstBar(tick.Column + 1); ++bar) {
            const CivilTime time = ToCivil(bars[bar].Time);
            here.insert({ClockText(time), std::to_string(time.Day), MonthName(time), YearText(time), DateText(time, true)});
        }
        EXPECT_TRUE(here.count(tick.Label)) << tick.Label << " at column " << tick.Column;
    }
}

}  // namespace

TEST(SvgChart, IntradayTimeLabelsNameTimesThatHaveBars) {
    const struct {
        int days;
        std::int64_t step;
        double width;
    } cases[] = {{1, 300, 1100}, {2, 300, 1100}, {3, 300, 1100}, {3, 60, 1100}, {10, 300, 1100}, {10, 60, 300},
                 {60, 1800, 1100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " days of " << c.step << " s in " << c.width << " px");
        const auto bars = Sessions(c.days, c.step);
        ExpectLabelsOnBars(bars, BarColumns(bars.size(), 80, c.width));
    }
    // Two sessions: each labelled at its open, not at the start of the
    // six-hour period (06:00) that holds it.
    const auto bars = Sessions(3, 300);
    std::string labels;
    for (const TimeTick& tick : TimeTicks(BarSpanView(bars), BarColumns(bars.size(), 80, 1100)))
        labels += tick.Label + (tick.Context.empty() ? "" : "/" + tick.Context) + " ";
    EXPECT_NE(labels.find("09:30/2024-01-09 "), std::string::npos) << labels;
    EXPECT_EQ(labels.find("06:00"), std::string::npos) << labels;
}

TEST(SvgChart, LastBarsOwnCloseAndVolumeAtTheFilesDecimalsAndTheZone) {
    std::vector<Bar> bars = Sessions(10, 60);  // 3,900 bars: several to a pixel column
    bars[100].High = 169.82000000000002;  // float noise does not decide the decimals
    bars.back().Close = 171.4;
    bars.back().Volume = 47503;
    bars[bars.size() - 2].Volume = 40085;
    PlotLine wvad("WVAD"), average("WVAD Avg");
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(bars.size()); ++i) {
        wvad.Set(i, i * 1.5 - 1000);
        average.Set(i, i * 1.25 - 900);
    }
    const std::vector<PlotLine> lines{wvad, average};
    const std::string svg = Chart(bars, lines, 23, 6);

    std::vector<std::string> tags;
    const std::regex edge("<text class=\"tick edge\"[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it)
        tags.push_back((*it)[1]);
    EXPECT_NE(std::find(tags.begin(), tags.end(), "171.40"), tags.end()) << testing::PrintToString(tags);
    EXPECT_NE(std::find(tags.begin(), tags.end(), "47,503"), tags.end()) << testing::PrintToString(tags);
    EXPECT_NE(svg.find(">Time (UTC)</text>"), std::string::npos);

    // The warm-up: 23 bars in every pane, then the average's 5 more in the plots' pane.
    std::smatch frame;
    ASSERT_TRUE(std::regex_search(svg, frame, std::regex("<rect class=\"frame\" x=\"([0-9.]+)\" y=\"[0-9.]+\" width=\"([0-9.]+)\"")));
    const double left = std::stod(frame[1]);
    const BarColumns columns(bars.size(), left, std::stod(frame[2]));
    const std::regex shade("<rect class=\"(warmup|warmup-average)\" x=\"([0-9.]+)\" y=\"[0-9.]+\" width=\"([0-9.]+)\"");
    std::vector<std::smatch> shades;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), shade); it != std::sregex_iterator(); ++it)
        shades.push_back(*it);
    ASSERT_EQ(shades.size(), 4u);  // three panes, then the plots' pane again
    const double wvadEnd = columns.Left(columns.ColumnOf(22) + 1), averageEnd = columns.Left(columns.ColumnOf(27) + 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shades[i][1], "warmup");
        EXPECT_NEAR(std::stod(shades[i][2]), left, 0.051);
        EXPECT_NEAR(std::stod(shades[i][3]), wvadEnd - left, 0.11);
    }
    EXPECT_EQ(shades[3][1], "warmup-average");
    EXPECT_NEAR(std::stod(shades[3][2]), wvadEnd, 0.051);
    EXPECT_NEAR(std::stod(shades[3][3]), averageEnd - wvadEnd, 0.11);
    EXPECT_NE(svg.find("warm-up (23 bars, average 28)"), std::string::npos);
    for (const int threads : {2, 3, 8}) EXPECT_EQ(Chart(bars, lines, 23, 6, threads), svg) << threads << " threads";
}

// The close at the right edge has the page's decimals: those that 99 in 100
// prices need (here two), not the count most prices are written with (one).
TEST(SvgChart, LastCloseAtThePagesDecimals) {
    std::vector<Bar> bars;
    for (std::int64_t i = 0; i < 50; ++i) bars.push_back(BarOf(MakeBar(10.5, 11.5, 10.25, 10.5, 100, (i + 1) * 86400)));
    bars.back().Close = 10.4;
    PlotLine wvad("WVAD"), average("WVAD Avg");
    for (std::int32_t i = 0; i < 50; ++i) {
        wvad.Set(i, i);
        average.Set(i, i);
    }
    const std::vector<PlotLine> lines{wvad, average};
    const std::string svg = Chart(bars, lines, 23, 6);
    EXPECT_EQ(PriceDecimals(bars), 2);
    EXPECT_NE(svg.find(">10.40</text>"), std::string::npos);
}

TEST(PriceText, PriceDecimalsWithTrailingZerosKept) {
    const std::vector<Bar> bars{BarOf(MakeBar(34, 34.5, 33.75, 34.25, 1)),
                                BarOf(MakeBar(169.82000000000002, 171.4, 169.8, 170.01, 1))};
    EXPECT_EQ(PriceDecimals(bars), 2);
    EXPECT_EQ(PriceDecimals(std::vector<Bar>{}), 0);
    EXPECT_EQ(PriceDecimals(std::vector<Bar>{BarOf(MakeBar(1, 2, 1, 2, 1))}), 0);
    EXPECT_EQ(PriceDecimals(std::vector<Bar>{BarOf(MakeBar(1.5e-7, 2e-7, 1e-7, 1.5e-7, 1))}), 8);
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{34, 2, "34.00"},          {171.4, 2, "171.40"}, {1234567.125, 3, "1,234,567.125"},
                 {-0.001, 2, "0.00"},       {2.5e20, 2, "2.5e+20"}, {0.5, 0, "0"}, {-12345.678, 1, "-12,345.7"}};
    for (const auto& c : cases) EXPECT_EQ(PriceText(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(GroupedText(47503), "47,503");
    EXPECT_EQ(GroupedText(1234.5), "1,234.5");
    EXPECT_EQ(GroupedText(1e300), "1e+300");
}

}  // namespace wvad
