// The CSV writer: pieces that add up to the whole text, and rounded digits.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "program/feed_side.h"
#include "program/output/number_text.h"
#include "program/output/plot_csv.h"
#include "testing/bars.h"
#include "tests/support/plot_values.h"

namespace wvad {

namespace {

struct EvaluatedFile {
    TimeTexts Times;
    HostRecord Record;
    std::optional<HostEvaluation> Shown;
    explicit EvaluatedFile(int bars) {
        for (int i = 0; i < bars; ++i) Times.push_back(i % 3 == 0 ? "2024-01-02 \"10,30\"" : "2024-01-02");
        Feed(&Execute, DailyBars(bars, 7), Record);
        Shown.emplace(Record, Times, kDefaultAvgLength);
    }
};

// On several threads too: long enough for pieces formatted at once, with a
// remainder written on one.
TEST(PlotCsvWriter, PiecesOfAnySizeAddUpToTheWholeText) {
    const EvaluatedFile evaluated(10'500);
    const std::string whole = PlotCsv(evaluated.Shown->View());
    ASSERT_NE(whole.find("\"2024-01-02 \"\"10,30\"\"\""), std::string::npos);
    for (const int threads : {1, 3, 8})
        for (const std::size_t bytes : {std::size_t{1}, std::size_t{100}, std::size_t{4096}, std::size_t{1} << 30}) {
            PlotCsvWriter writer(evaluated.Shown->View(), kShortestDigits, threads);
            std::string joined;
            std::size_t pieces = 0;
            for (std::string_view piece; !(piece = writer.Next(bytes)).empty(); ++pieces) joined += piece;
            EXPECT_EQ(joined, whole) << bytes << " bytes, " << threads << " threads";
            EXPECT_EQ(pieces > 1, bytes < whole.size()) << bytes;
            EXPECT_TRUE(writer.Next(bytes).empty());
        }
}

// A caller that stops part way (a write failed) leaves pieces still being
// formatted: the writer waits for them as it goes.
TEST(PlotCsvWriter, StopsPartWayWhileThePiecesAfterAreFormatted) {
    const EvaluatedFile evaluated(40'000);
    const std::string whole = PlotCsv(evaluated.Shown->View());
    for (const int given : {1, 2, 5}) {
        PlotCsvWriter writer(evaluated.Shown->View(), kShortestDigits, 4);
        std::string joined;
        for (int k = 0; k < given; ++k) joined += writer.Next(4096);
        EXPECT_EQ(joined, whole.substr(0, joined.size())) << given;
    }
}

TEST(PlotCsvWriter, RoundsToSignificantDigits) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {47293.799999999996, 6, "47293.8"}, {-851.5358946453619, 3, "-852"}, {0.000123456, 2, "0.00012"},
        {123456789.0, 3, "1.23e+08"},      {1e20 / 3, 4, "3.333e+19"},      {0.0, 3, "0"},
        {-0.0, 3, "-0"},                    {1.7976931348623157e308, 1, "1.7976931348623157e+308"},
        {0.1 + 0.2, 17, "0.30000000000000004"}, {0.1 + 0.2, 16, "0.3"},
    };
    for (const auto& c : cases) {
        char text[kMaxNumberText];
        EXPECT_EQ(std::string(text, WriteSignificant(text, c.value, c.digits)), c.text) << c.value;
    }
}

}  // namespace

}  // namespace wvad
