// The market report's parts: what a row tells of a file (the latest
// crossing outside the warm-up, the change), and the page's text for any
// file name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "program/feed_side.h"
#include "program/input/file_names.h"
#include "program/output/market_report.h"
#include "program/output/report_row.h"
#include "program/run_report.h"
#include "testing/bars.h"

namespace wvad {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Bars closing at 10, 11, ...; WVAD minus its average on each bar as given.
ReportRow RowOf(const std::vector<double>& differences, std::int32_t lookback, int within) {
    std::vector<Bar> bars;
    PlotLine wvad("WVAD"), average("WVAD Avg");
    for (std::size_t i = 0; i < differences.size(); ++i) {
        bars.push_back(BarOf(MakeBar(10, 12, 9, 10 + static_cast<double>(i), 100, 86400 * static_cast<std::int64_t>(i))));
        wvad.Set(static_cast<std::int32_t>(i), 100 + differences[i]);
        average.Set(static_cast<std::int32_t>(i), 100);
    }
    const std::vector<PlotLine> lines{wvad, average};
    const BarSpanView view(bars);
    const HostEvaluation evaluated(view, TimeTexts(), lines, lookback, 3);
    return SummarizeForReport(evaluated.View(), within);
}

}  // namespace

TEST(ReportRow, TheLatestCrossingInTheWindowOutsideTheWarmUp) {
    const struct {
        std::vector<double> differences;
        std::int32_t lookback;
        int within;
        int ago;  // -1: none
        bool up;
    } cases[] = {
        {{-1, -1, -1, 1, 1}, 0, 5, 1, true},
        {{-1, -1, -1, 1, 1}, 0, 1, -1, false},     // before the window
        {{-1, 1, -1, -1, -1}, 0, 5, 2, false},     // the latest of two
        {{1, -1, 0, 0, 1}, 0, 2, 0, true},         // a touch is no crossing: from below, through 0, above
        {{1, 1, 0, 1, 1}, 0, 5, -1, false},        // a touch and back
        {{-1, 1, 1, 1, 1, 1}, 2, 10, -1, false},   // in the average's warm-up (2 + 3 - 1 bars)
        {{1, 1, 1, 1, -1, -1}, 2, 10, -1, false},  // from the last warm-up bar
        {{1, 1, 1, 1, 1, -1, -1}, 2, 10, 1, false},
        {{-1, kNaN, 1, 1}, 0, 5, -1, false},       // no value: no side to cross from
        {{1}, 0, 5, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.differences) + " within " + std::to_string(c.within));
        const ReportRow row = RowOf(c.differences, c.lookback, c.within);
        EXPECT_EQ(row.CrossedBarsAgo.has_value(), c.ago >= 0);
        if (row.CrossedBarsAgo && c.ago >= 0) {
            EXPECT_EQ(*row.CrossedBarsAgo, static_cast<std::size_t>(c.ago));
            EXPECT_EQ(row.CrossedUp, c.up);
        }
    }
}

TEST(ReportRow, LastValuesChangeAndSparkline) {
    std::vector<double> differences(100, 1);
    const ReportRow row = RowOf(differences, 23, 5);
    EXPECT_EQ(row.Bars, 100u);
    EXPECT_EQ(row.LastClose, 109);
    EXPECT_DOUBLE_EQ(*row.ChangePercent, 1.0 / 108 * 100);
    EXPECT_EQ(row.Wvad, 101);
    EXPECT_EQ(row.WvadAverage, 100);
    ASSERT_EQ(row.Closes.size(), kSparklineBars);
    EXPECT_EQ(row.Closes.back(), 109);
    const BarSpanView none({});
    const ReportRow empty = SummarizeForReport({none, TimeTexts(), PlotTable{}}, 5);
    EXPECT_FALSE(empty.LastClose || empty.Wvad || empty.CrossedBarsAgo);
}

TEST(MarketReport, AnyFileNameIsWellFormedTextAndItsLinkAnAddress) {
    ReportRow row = RowOf({1, -1, 1}, 0, 5);
    row.Name = "caf\xE9 <b>&\x01.csv";
    row.Link = RelativeUrl(Utf8Path("sub dir/caf\xC3\xA9 #1.html"));  // as the program names paths, on Windows too
    const std::string html = MarketReport({row}, {"default lengths 24, 6", 5});
    EXPECT_NE(html.find(">caf\xEF\xBF\xBD &lt;b&gt;&amp;\xEF\xBF\xBD.csv</a>"), std::string::npos);
    EXPECT_NE(html.find("href=\"sub%20dir/caf%C3%A9%20%231.html\""), std::string::npos);
    EXPECT_NE(html.find("Content-Security-Policy"), std::string::npos);
    EXPECT_EQ(html.find("http"), html.find("http-equiv"));  // no address beyond the folder
    EXPECT_EQ(PlotValueText(-851.5358946453619), "-851.5");
    EXPECT_EQ(PlotValueText(47293.8), "47,294");
    EXPECT_EQ(PlotValueText(0.000123456), "0.0001235");
}

// A page in a subfolder of the report's folder climbs back to it, one "../"
// per folder.
TEST(MarketReport, PagesFindTheReportFromTheirFolder) {
    EXPECT_EQ(ReportUrlFromPage("a.html"), "index.html");
    EXPECT_EQ(ReportUrlFromPage(Utf8Path("sub dir/c#1.html")), "../index.html");
    EXPECT_EQ(ReportUrlFromPage(Utf8Path("x/y/z.html")), "../../index.html");
    EXPECT_EQ(ReportUrlFromPage("stdin.html"), "index.html");
}

}  // namespace wvad
