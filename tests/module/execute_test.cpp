/*
 * Runs Execute on small records and checks which bars it evaluates, what state it leaves behind
 * and how the lengths reach WVADBody. The record's CurrentBarIndex carries control between calls:
 * a call starts there and ends on the last bar, so the next call evaluates that bar again before
 * any new ones. Results are checked against a fresh run or against the body called directly, bit
 * for bit. Checkouts serves as the count of evaluated bars.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "module/host/contract.h"
#include "module/indicator/wvad.h"
#include "tests/support/alloc_fault.h"
#include "testing/bars.h"
#include "tests/support/plot_values.h"

namespace wvad {

namespace {

const std::vector<HostBar> kBars = DailyBars(40, 7);

// n may be at most 40, the size of kBars; a larger value would run past its end.
std::vector<HostBar> FirstBars(std::size_t n) { return {kBars.begin(), kBars.begin() + static_cast<long>(n)}; }

// The body driven bar by bar with the given lengths, without the bar loop.
std::vector<double> BodyDirectly(std::size_t bars, double sumLength, double avgLength) {
    // Does by hand what the loop would do, setting CurrentBarIndex before each call of the body.
    // The result holds the WVAD values of all bars, then their averages, in the same layout as
    // ThroughExecute so the two can be compared.
    HostRecord host;
    DeliverBars(FirstBars(bars), host);
    CSystemFuncs funcs(&host.Record());
    for (std::int32_t b = 0; b < static_cast<std::int32_t>(bars); ++b) {
        host.Record().CurrentBarIndex = b;
        WVADBody(funcs, "", sumLength, avgLength);
    }
    auto values = PlotValues(host, kWvad);
    const auto avg = PlotValues(host, kWvadAvg);
    values.insert(values.end(), avg.begin(), avg.end());
    return values;
}

// Empty params leave the lengths at 24 and 6.
std::vector<double> ThroughExecute(std::size_t bars, const std::vector<double>& params) {
    HostRecord host;
    DeliverBars(FirstBars(bars), host);
    host.SetParameters(params);
    ExecuteOnce(&Execute, host);
    auto values = PlotValues(host, kWvad);
    const auto avg = PlotValues(host, kWvadAvg);
    values.insert(values.end(), avg.begin(), avg.end());
    return values;
}

// Compares bits, so equal NaNs match and zeros of different sign do not. The size check returns
// from this helper only, not from the calling test.
void ExpectSameBits(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(std::memcmp(&a[i], &b[i], sizeof(double)) == 0) << i << ": " << a[i] << " vs " << b[i];
}

TEST(BarLoop, EvaluatesFromCurrentBarToTheLastAndStaysThere) {
    HostRecord host;
    Feed(&Execute, FirstBars(10), host);
    EXPECT_EQ(host.Checkouts(), 10);
    EXPECT_EQ(host.Record().CurrentBarIndex, 9);

    // The first call made 10 checkouts and stopped on bar 9; two more bars add three, since bar 9
    // is evaluated again.
    Feed(&Execute, {kBars.begin() + 10, kBars.begin() + 12}, host);
    EXPECT_EQ(host.Checkouts(), 13) << "bars 9, 10 and 11";
    EXPECT_EQ(host.Record().CurrentBarIndex, 11);
}

TEST(BarLoop, NothingToEvaluateLeavesTheRecordAlone) {
    struct Case {
        std::size_t bars;
        std::int32_t start;
    };
    // The start is at the count, past it, or there are no bars at all. With no bars even -3 stays
    // as it is, while a record with bars starts from bar 0.
    for (const Case c : {Case{5, 5}, Case{5, 9}, Case{0, 0}, Case{0, -3}}) {
        HostRecord host;
        DeliverBars(FirstBars(c.bars), host);
        host.Record().CurrentBarIndex = c.start;
        // A nonzero mark: a call that evaluates a bar sets DataIndex back to 0, so 3 must survive
        // here.
        host.Record().DataIndex = 3;
        ExecuteOnce(&Execute, host);
        EXPECT_EQ(host.Checkouts(), 0);
        EXPECT_EQ(host.Record().CurrentBarIndex, c.start);
        EXPECT_EQ(host.Record().DataIndex, 3);
        EXPECT_TRUE(host.Record().SeriesStore.empty());
        EXPECT_TRUE(host.Plots().empty());
    }
}

TEST(BarLoop, StartingOneBelowTheCountEvaluatesTheLastBarOnly) {
    HostRecord host;
    DeliverBars(FirstBars(8), host);
    host.Record().CurrentBarIndex = 7;
    host.Record().DataIndex = 3;
    ExecuteOnce(&Execute, host);
    EXPECT_EQ(host.Checkouts(), 1);
    // Bar 6 has no plot because nothing before the start index is evaluated.
    EXPECT_FALSE(host.FindPlot(kWvad)->At(6).has_value());
    EXPECT_TRUE(host.FindPlot(kWvad)->At(7).has_value());
    EXPECT_EQ(host.Record().DataIndex, 0);
}

TEST(BarLoop, NegativeStartBeginsAtBarZero) {
    HostRecord host;
    DeliverBars(FirstBars(6), host);
    host.Record().CurrentBarIndex = -4;
    ExecuteOnce(&Execute, host);
    EXPECT_EQ(host.Checkouts(), 6);
    auto plain = ThroughExecute(6, {});
    // ThroughExecute returns 12 values for 6 bars; the first 6 are WVAD, the rest the averages.
    plain.resize(6);
    ExpectSameBits(PlotValues(host, kWvad), plain);
}

TEST(BarLoop, NoSourcesEvaluateNothing) {
    HostRecord host;
    CVQBaseData& record = host.Record();
    // Tries a null source pointer first, then a valid pointer to an empty list.
    record.DataSources = nullptr;
    Execute(&record);
    host.SourceList(0).clear();
    record.DataSources = &host.SourceList(0);
    Execute(&record);
    EXPECT_EQ(host.Checkouts(), 0);
    EXPECT_EQ(record.CurrentBarIndex, 0);
}

struct LengthCase {
    std::vector<double> params;
    double sumLength, avgLength;
};

// A missing parameter keeps its default, so {10.0} gives 10 and 6, and a third one is ignored.
// Zero and fractional lengths arrive without rounding or clamping.
TEST(BarLoop, LengthsReachTheBodyAsTheParametersHoldThem) {
    const LengthCase cases[] = {
        {{}, 24.0, 6.0},
        {{10.0, 3.0}, 10.0, 3.0},
        {{10.0, 3.0, 99.0}, 10.0, 3.0},
        {{0.0, 2.5}, 0.0, 2.5},
        {{2.5, 0.0}, 2.5, 0.0},
        {{10.0}, 10.0, 6.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sumLength << ", " << c.avgLength);
        ExpectSameBits(ThroughExecute(30, c.params), BodyDirectly(30, c.sumLength, c.avgLength));
    }
}

// An exception from inside the loop reaches the host with the earlier bars
// stored and CurrentBarIndex on the failed bar; a retry completes the run.
TEST(BarLoop, FailureLeavesEarlierBarsAndARetryCompletes) {
    HostRecord host;
    Feed(&Execute, FirstBars(10), host);
    DeliverBars({kBars.begin() + 10, kBars.begin() + 40}, host);
    {
        // Makes the first allocation of the call fail; the block ends the fault before the retry.
        alloc_fault::Scope fault(0);
        EXPECT_THROW(ExecuteOnce(&Execute, host), std::bad_alloc);
    }
    // The call failed on bar 9, the one it evaluates again, so the retry starts there.
    EXPECT_EQ(host.Record().CurrentBarIndex, 9);
    EXPECT_EQ(host.Record().SeriesStore[0].size(), 10u);
    ExecuteOnce(&Execute, host);
    // The reference run takes all 40 bars in one call, so neither the split nor the failure may
    // leave a trace in the plots.
    auto expected = ThroughExecute(40, {});
    auto actual = PlotValues(host, kWvad);
    const auto avg = PlotValues(host, kWvadAvg);
    actual.insert(actual.end(), avg.begin(), avg.end());
    ExpectSameBits(actual, expected);
}

}  // namespace

}  // namespace wvad
