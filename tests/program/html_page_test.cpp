// The chart page's text: what the browser must not misread, and the numbers
// as the CSV writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>
#include <string>

#include "arrays/wvad_arrays.h"
#include "module/host/contract.h"
#include "platform/feed/feed.h"
#include "program/feed_side.h"
#include "program/output/bar_precision.h"
#include "program/page_kernel_check.h"
#include "program/output/html_page.h"
#include "program/output/zone_offset.h"
#include "testing/bars.h"
#include "platform/record/host_record.h"

namespace wvad {

namespace {

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What the fill functions prepare and Render reads. Bars is the input to DeliverBars; Render
// itself takes only Record and Times, so a test that changes a bar has to do so before delivering.
struct Page {
    std::vector<HostBar> Bars;
    TimeTexts Times;
    HostRecord Record;
};

// The page as the program writes it, with its check of the page's kernel.
std::string Render(const Page& page, PageNaming naming, const PageLibrary& library) {
    const HostEvaluation evaluated(page.Record, page.Times, naming.Lengths.Average);
    // The verdict comes from comparing the recorded plots with the lengths, so it must be set
    // before HtmlPage runs and replaces whatever the caller had there. naming is a copy, which
    // leaves the shared kNaming unchanged.
    naming.KernelGivesPlots = KernelGivesPlots(evaluated.View(), naming.Lengths);
    return HtmlPage(evaluated.View(), naming, library);
}

// Three bars, and one plot `name` with `values` on the first two.
void Fill(Page& page, const std::string& name, double first, double second) {
    // The low of 1e-05 forces five price decimals, and the times are whole days that match the
    // texts below. The third bar gets no plot value, so pages also have to deal with a bar never
    // plotted.
    page.Bars = {MakeBar(1.25, 2, 1, 1.5, 100, 86400), MakeBar(1.5, 3, 1e-05, 2, 0, 2 * 86400),
                      MakeBar(2, 2, 2, 2, 7, 3 * 86400)};
    page.Times = {"1970-01-02", "1970-01-03", "1970-01-04"};
    DeliverBars(page.Bars, page.Record);
    CSystemFuncs funcs(&page.Record.Record());
    for (const auto& [bar, value] : {std::pair{0, first}, {1, second}}) {
        // The index has to be set before PlotNumeric, which takes no bar of its own, and
        // BarCheckout follows once the bar's plots are made.
        page.Record.Record().CurrentBarIndex = bar;
        funcs.PlotNumeric(name.c_str(), value, 0.0, -1, 0);
        funcs.BarCheckout();
    }
}

const PageNaming kNaming{"folder/bars.csv", {24, 6}, ""};

// The bars of Fill, with WVAD and WVAD Avg as the kernel evaluates them for
// `sum` and `avg`, the first value moved by `ulps`, the look-back by `further`.
void FillEvaluated(Page& page, int sum, int avg, int ulps = 0, int further = 0) {
    page.Bars = {MakeBar(1.25, 2, 1, 1.5, 100, 86400), MakeBar(1.5, 3, 1e-05, 2, 0, 2 * 86400),
                      MakeBar(2, 2, 2, 2, 7, 3 * 86400)};
    page.Times = {"1970-01-02", "1970-01-03", "1970-01-04"};
    DeliverBars(page.Bars, page.Record);
    // Columns 0 to 4 take open, high, low, close and volume, in the order EvaluateHistory is given
    // them; 5 and 6 receive WVAD and its average.
    std::vector<double> columns[7];
    for (const HostBar& bar : page.Bars)
        for (const auto& [k, value] : {std::pair{0, bar.Open}, {1, bar.High}, {2, bar.Low}, {3, bar.Close}, {4, bar.Volume}})
            columns[k].push_back(value);
    // Sized before the call, because the kernel writes its results through plain pointers and
    // cannot grow a vector.
    columns[5].resize(3);
    columns[6].resize(3);
    const std::int32_t lookback = arrays::EvaluateHistory(
        {columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data(), columns[4].data()}, 3, sum, avg,
        columns[5].data(), columns[6].data());
    // Each round moves the value to the next double above, the smallest change there is, so a
    // comparison with any tolerance would miss it.
    for (int i = 0; i < ulps; ++i) columns[5][0] = std::nextafter(columns[5][0], INFINITY);
    CSystemFuncs funcs(&page.Record.Record());
    for (int bar = 0; bar < 3; ++bar) {
        page.Record.Record().CurrentBarIndex = bar;
        funcs.PlotNumeric("WVAD", columns[5][static_cast<std::size_t>(bar)], 0.0, -1, 0);
        funcs.PlotNumeric("WVAD Avg", columns[6][static_cast<std::size_t>(bar)], 0.0, -1, 0);
        funcs.BarCheckout();
    }
    // The look-back is recorded apart from the values, so `further` can give a page whose doubles
    // all agree with the kernel and whose warm-up alone does not.
    page.Record.Record().MaxLookback = lookback + further;
}

TEST(HtmlPage, EndsEachScriptOnlyWhereItMeansTo) {
    Page page;
    Fill(page, "a</script><!--b", 1, 2);
    // An HTML parser ends a script at "</script" in any letter case, even inside a string literal,
    // and "<!--" changes how it looks for that end. The library's text and the plot's name each
    // carry both.
    const PageLibrary library{"var s = '</SCRIPT>', t = '<!--';", "Notice <c> & d"};
    const std::string html = Render(page, {"WVAD <x> & \"y\"", {24, 6}, ""}, library);
#ifdef WVAD_PAGE_KERNEL
    EXPECT_EQ(Count(html, "</script"), 5u) << "the library, the data, the kernel's module and script, the page's script";
    EXPECT_NE(html.find("<script type=\"application/wasm+base64\" id=\"wvad-kernel\">AGFzbQ"), std::string::npos);
#else
    EXPECT_EQ(Count(html, "</script"), 3u) << "the library, the data and the page's script";
    EXPECT_EQ(html.find("wvad-kernel"), std::string::npos);
#endif
    EXPECT_EQ(Count(html, "<!--"), 0u);
    EXPECT_NE(html.find("var s = '<\\/SCRIPT>', t = '<\\!--';"), std::string::npos);
    EXPECT_NE(html.find("\"name\":\"a\\u003c/script\\u003e\\u003c!--b\""), std::string::npos);
    EXPECT_NE(html.find("<title>WVAD &lt;x&gt; &amp; &quot;y&quot; 1D \xC2\xB7 WVAD 24, 6</title>"), std::string::npos);
    EXPECT_NE(html.find("<pre>Notice &lt;c&gt; &amp; d</pre>"), std::string::npos);
}

// The page computes WVAD and WVAD Avg with its kernel only where the kernel
// gives those very doubles for whole lengths it covers; anything else ships.
TEST(HtmlPage, LeavesOutOnlyThePlotsItsKernelGivesBitForBit) {
    const struct {
        double sum, avg;
        int ulps, further;
        bool computed;
    } cases[] = {
        {2, 2, 0, 0, true},
        {1, 10000, 0, 0, true},
        {2, 2, 1, 0, false},    // one value one unit in the last place away
        {2, 2, 0, 1, false},    // another warm-up
        {2.5, 2, 0, 0, false},  // a length the kernel does not cover
        {10001, 2, 0, 0, false},
    };
    for (const auto& c : cases) {
        Page page;
        // For 2.5 the values are recorded with length 2, so they are ones the kernel can give.
        // What rules the page out is then the length named to Render, not a difference in the
        // numbers.
        FillEvaluated(page, static_cast<int>(std::floor(c.sum)), static_cast<int>(c.avg), c.ulps, c.further);
        const std::string html = Render(page, {"bars.csv", {c.sum, c.avg}, ""}, {"", ""});
#ifdef WVAD_PAGE_KERNEL
        const bool computed = c.computed;
#else
        // A build without the page's kernel has nothing to compute with, so every row must ship
        // its values.
        const bool computed = false;
#endif
        // The two counts complement each other over the two plots: each is either marked as
        // computed or shipped as doubles, never both and never neither.
        EXPECT_EQ(Count(html, "\"byKernel\":true"), computed ? 2u : 0u) << c.sum << ", " << c.avg << ", " << c.ulps;
        EXPECT_EQ(Count(html, "\"float64\":"), computed ? 0u : 2u) << c.sum << ", " << c.avg << ", " << c.ulps;
    }
}

// The page reads plots by the role the data gives them, the description's
// for the module's names; a plot it does not describe carries none.
TEST(HtmlPage, EachPlotCarriesItsRoleFromTheDescription) {
    // The third name is recorded in GBK bytes. It must reach the page as UTF-8 and still be
    // matched to its role.
    const struct {
        const char* name;
        const char* data;
    } cases[] = {
        {"WVAD", "{\"name\":\"WVAD\",\"role\":\"wvad\","},
        {"WVAD Avg", "{\"name\":\"WVAD Avg\",\"role\":\"average\","},
        {"\xC1\xE3\xCF\xDF", "{\"name\":\"\xE9\x9B\xB6\xE7\xBA\xBF\",\"role\":\"zero\","},
        {"Other", "{\"name\":\"Other\",\"float64\":"},
    };
    for (const auto& c : cases) {
        Page page;
        Fill(page, c.name, 1, 2);
        const std::string html = Render(page, kNaming, {"", ""});
        EXPECT_NE(html.find(c.data), std::string::npos) << c.name;
        // Counting over the whole page also catches a role given to a plot that should have none.
        EXPECT_EQ(Count(html, "\"role\":"), std::string(c.name) == "Other" ? 0u : 1u) << c.name;
    }
}

TEST(HtmlPage, TitleStartsWithTheShortNameAndReplacesWhatIsNotText) {
    Page page;
    Fill(page, "WVAD", 1, 2);
    // Both kinds of slash separate folders, so the short name starts after the last of either. The
    // bytes FF, 01 and tab are each replaced by one U+FFFD.
    const std::string html = Render(page, {"dir\\sub/a\xFF\x01\tb.csv", {10, 3}, ""}, {"", ""});
    // The literal is split before "b.csv" because a hex escape takes every hex digit that follows,
    // and "\xBD" would swallow the b.
    const std::string shown = "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b.csv 1D \xC2\xB7 WVAD 10, 3";
    EXPECT_NE(html.find("<title>" + shown + "</title>"), std::string::npos);
    EXPECT_NE(html.find("<h1>" + shown + " <span"), std::string::npos);
    EXPECT_EQ(html.find('\xFF'), std::string::npos);
    EXPECT_EQ(html.find('\x01'), std::string::npos);
}

// A page of a market report links back to it, after the chart in the tab
// order (the chart stays the first stop); a page alone has no such link.
TEST(HtmlPage, LinksBackToTheReportOnlyWhenThereIsOne) {
    Page page;
    Fill(page, "WVAD", 1, 2);
    const std::string inReport = Render(page, {"sub/bars.csv", {24, 6}, "../index.html"}, {"", ""});
    const auto link = inReport.find("<a href=\"../index.html\">");
    ASSERT_NE(link, std::string::npos);
    // Tab order follows the order in the document, so the position in the text is what keeps the
    // chart first.
    EXPECT_GT(link, inReport.find("id=\"chart\""));
    EXPECT_LT(link, inReport.find("<script"));
    EXPECT_EQ(Count(inReport, "index.html"), 1u);
    const std::string alone = Render(page, kNaming, {"", ""});
    EXPECT_EQ(alone.find("index.html"), std::string::npos);
    EXPECT_EQ(alone.find("class=\"report-link\""), std::string::npos);
}

TEST(HtmlPage, ShipsPricesAsStepsAndEveryDoubleBitForBit) {
    Page page;
    // 0.1 + 0.2 is not the double 0.3, so a value shortened to a few digits on its way to the page
    // would show.
    Fill(page, "WVAD", 0.1 + 0.2, std::numeric_limits<double>::quiet_NaN());
    const std::string html = Render(page, kNaming, {"", ""});
    EXPECT_NE(html.find("\"daily\":true"), std::string::npos);
    EXPECT_NE(html.find("\"interval\":\"1D\",\"intervalSeconds\":86400"), std::string::npos);
    // Equal steps are stored once with their count: from 86400, two steps of 86400 give three
    // bars.
    EXPECT_NE(html.find("\"times\":{\"first\":86400,\"steps\":[86400,2]}"), std::string::npos);
    // Five decimals make the scale 100,000. A bar's open is a step from the previous close, and
    // its high, low and close are steps from its own open. The second bar opens at 1.5, where the
    // first closed, so its open is 0, its high 3 gives 150000 and its low 1e-05 gives 1 - 150000 =
    // -149999.
    EXPECT_NE(html.find("\"priceDecimals\":5"), std::string::npos) << "1e-05 has five decimals";
    // Zigzag varints of the steps 125000, 75000, -25000, 25000; 0, 150000, -149999, 50000; 0, 0, 0, 0.
    EXPECT_NE(html.find("\"prices\":{\"scale\":1e+05,\n\"steps\":\"kKEP8JMJz4YD0IYDAOCnEt2nEqCNBgAAAAA=\",\n\"exact\":[]}"),
              std::string::npos);
    EXPECT_NE(html.find("\"wholeVolumes\":\"ZAAH\""), std::string::npos) << "100, 0, 7";
    // 0.30000000000000004, then NaN and a bar never plotted, both the one quiet NaN.
    EXPECT_NE(html.find("\"float64\":\"NDMzMzMz0z8AAAAAAAD4fwAAAAAAAPh/\""), std::string::npos);
    // Fill never sets MaxLookback, unlike FillEvaluated, and the page is expected to show no
    // warm-up for either plot.
    EXPECT_NE(html.find("\"warmUp\":0,\"averageWarmUp\":0"), std::string::npos);
}

TEST(HtmlPage, ListsAPriceThatIsNoWholeStepAsItIs) {
    Page page;
    for (int i = 0; i < 200; ++i) page.Bars.push_back(MakeBar(1.25, 1.5, 1, 1.5, 1, 60 * i));
    // One third is no whole number of hundredths, so it is listed as [3, 7, value]: field 3
    // counting from open as 0, which is the close, then bar 7. One odd price among 800 leaves the
    // shown decimals at 2.
    page.Bars[7].Close = 1.0 / 3;
    page.Bars[1].Volume = 0.5;  // not whole: every volume as its text
    DeliverBars(page.Bars, page.Record);
    const std::string html = Render(page, kNaming, {"", ""});
    EXPECT_NE(html.find("\"priceDecimals\":2"), std::string::npos);
    EXPECT_NE(html.find("\"exact\":[[3,7,0.3333333333333333]]"), std::string::npos);
    EXPECT_NE(html.find("\"interval\":\"1m\""), std::string::npos);
    EXPECT_NE(html.find("\"volume\":[1,0.5,1,"), std::string::npos);
}

TEST(HtmlPage, UsualDecimalsIgnoreFloatNoiseAndRareOddPrices) {
    const struct {
        std::vector<double> Values;
        int Decimals;
    } cases[] = {
        {{34, 171.4, 169.82000000000002, 170.25}, 2},
        {{10.05, 10.1, 10.15, 10.2}, 2},
        {{1e-05, 2e-05}, 5},
        {{100, 200}, 0},
        {{0.1 + 0.2, 0.3}, 1},
        {{1.0 / 3}, kMaxShownDecimals},
    };
    // 169.82000000000002 counts as 169.82, so it does not raise the result above 2. One third
    // alone has no short form and stops at the limit.
    for (const auto& c : cases) EXPECT_EQ(UsualDecimals(c.Values), c.Decimals) << c.Values[0];
}

TEST(HtmlPage, ZoneOffsetsAsTheTimesWroteThem) {
    const struct {
        const char* Text;
        std::optional<std::int64_t> Offset;
    } cases[] = {
        {"2024-03-08T09:30:00-05:00", -18000}, {"2024-03-11 09:30+05:30", 19800}, {"2024-03-08 09:30:00Z", 0},
        {"2024-03-08 09:30 GMT+8", 28800},     {"2024-03-08 09:30 UTC", 0},       {"2024-03-08 09:30", std::nullopt},
        {"2024-03-08", std::nullopt},          {"1709908200", std::nullopt},
    };
    // No offset and an offset of zero are different answers: "Z" and "UTC" give 0, a bare time
    // gives none. The "-08" that ends a plain date must not be read as a zone. "+05:30" is 5 *
    // 3600 + 30 * 60 = 19800.
    for (const auto& c : cases) EXPECT_EQ(ZoneOffset(c.Text), c.Offset) << c.Text;
    EXPECT_EQ(IntervalName(60), "1m");
    EXPECT_EQ(IntervalName(14400), "4h");
    EXPECT_EQ(IntervalName(604800), "1W");
    // 90 seconds are not a whole number of minutes, so the name falls back to seconds.
    EXPECT_EQ(IntervalName(90), "90s");
    // The gaps are 60, 60, 3480 and 60. The most frequent one wins, so a pause in trading does not
    // change the interval as an average would.
    EXPECT_EQ(UsualInterval({0, 60, 120, 3600, 3660}), 60);
}

}  // namespace

}  // namespace wvad
