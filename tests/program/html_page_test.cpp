// The chart page's text: what the browser must not misread, and the numbers
// as the CSV writes them.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "module/host/contract.h"
#include "platform/feed/feed.h"
#include "program/output/html_page.h"
#include "testing/bars.h"
#include "platform/record/host_record.h"

namespace wvad {

namespace {

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct Page {
    BarFile File;
    HostRecord Record;
};

// Three bars, and one plot `name` with `values` on the first two.
void Fill(Page& page, const std::string& name, double first, double second) {
    page.File.Bars = {MakeBar(1.25, 2, 1, 1.5, 100, 86400), MakeBar(1.5, 3, 1e-05, 2, 0, 2 * 86400),
                      MakeBar(2, 2, 2, 2, 7, 3 * 86400)};
    page.File.Times = {"1970-01-02", "1970-01-03", "1970-01-04"};
    DeliverBars(page.File.Bars, page.Record);
    CSystemFuncs funcs(&page.Record.Record());
    for (const auto& [bar, value] : {std::pair{0, first}, {1, second}}) {
        page.Record.Record().CurrentBarIndex = bar;
        funcs.PlotNumeric(name.c_str(), value, 0.0, -1, 0);
        funcs.BarCheckout();
    }
}

TEST(HtmlPage, EndsEachScriptOnlyWhereItMeansTo) {
    Page page;
    Fill(page, "a</script><!--b", 1, 2);
    const PageLibrary library{"var s = '</SCRIPT>', t = '<!--';", "Notice <c> & d"};
    const std::string html = HtmlPage(page.File, page.Record, "WVAD <x> & \"y\"", library);
    EXPECT_EQ(Count(html, "</script"), 3u) << "the library, the data and the page's script";
    EXPECT_EQ(Count(html, "<!--"), 0u);
    EXPECT_NE(html.find("var s = '<\\/SCRIPT>', t = '<\\!--';"), std::string::npos);
    EXPECT_NE(html.find("\"name\":\"a\\u003c/script\\u003e\\u003c!--b\""), std::string::npos);
    EXPECT_NE(html.find("<title>WVAD &lt;x&gt; &amp; &quot;y&quot;</title>"), std::string::npos);
    EXPECT_NE(html.find("<pre>Notice &lt;c&gt; &amp; d</pre>"), std::string::npos);
}

TEST(HtmlPage, WritesTheNumbersAsTheCsvDoesAndNoneThatJsonLacks) {
    Page page;
    Fill(page, "WVAD", 0.1 + 0.2, std::numeric_limits<double>::quiet_NaN());
    const std::string html = HtmlPage(page.File, page.Record, "t", {"", ""});
    EXPECT_NE(html.find("\"daily\":true"), std::string::npos);
    EXPECT_NE(html.find("\"time\":[86400,172800,259200]"), std::string::npos);
    EXPECT_NE(html.find("\"open\":[1.25,1.5,2]"), std::string::npos);
    EXPECT_NE(html.find("\"low\":[1,1e-05,2]"), std::string::npos);
    EXPECT_NE(html.find("\"priceDecimals\":5"), std::string::npos) << "1e-05 has five decimals";
    EXPECT_NE(html.find("\"values\":[0.30000000000000004,null,null]"), std::string::npos)
        << "NaN and a bar never plotted are both null";
}

}  // namespace

}  // namespace wvad
