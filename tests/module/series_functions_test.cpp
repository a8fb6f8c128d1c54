/*
 * Checks SumFC and AverageFC, the windowed sum and average over a bound series, and the conversion
 * TruncateToInt32. While the bar index is below the length, the sum adds up the whole window and
 * reads bars before bar 0 as bar 0. After that it takes the previous bar's sum, adds the new value
 * and takes out the one that leaves. That sum lives in the record under the call site's prefix, so
 * bars are evaluated in order and each call site needs a prefix of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "module/host/contract.h"
#include "module/runtime/series.h"
#include "module/runtime/whole_number.h"
#include "testing/bars.h"
#include "platform/record/host_record.h"

namespace wvad {

namespace {

enum class Function { Sum, Average };

class SeriesFunctionTest : public testing::Test {
protected:
    SeriesFunctionTest() {
        // The bars are all alike because the functions work on the bound series and not on prices.
        for (int i = 0; i < 64; ++i) host.AppendBar(MakeBar(1, 2, 1, 2, 10));
    }

    // Evaluates the function on bar `bar` over an input series whose value
    // there is `x`, as indicator code does: bind the argument, then call.
    double On(std::int32_t bar, double x, double length, Function fn = Function::Sum,
              const std::string& prefix = "/site") {
        // The bar index is set first because the binding writes x at the current bar. Carry is
        // false, so x is used and not the latest stored value. The prefix is part of the input's
        // key, which gives each call site its own input history.
        record().CurrentBarIndex = bar;
        CSeriesVar input;
        BindSeries(input, x, "/input" + prefix, &record(), false);
        return fn == Function::Sum ? f.SumFC(prefix, input, length) : f.AverageFC(prefix, input, length);
    }

    std::vector<double> Run(const std::vector<double>& xs, double length, Function fn = Function::Sum) {
        std::vector<double> out;
        // Each call leaves its sum in the record for the next one, so the values must go in one by
        // one from bar 0.
        for (std::size_t b = 0; b < xs.size(); ++b) out.push_back(On(static_cast<std::int32_t>(b), xs[b], length, fn));
        return out;
    }

    CVQBaseData& record() { return host.Record(); }
    HostRecord host;
    CSystemFuncs funcs{&host.Record()};
    CSysFuncBase& f = funcs;
};

std::vector<double> Counting(int n) {
    std::vector<double> xs;
    for (int i = 1; i <= n; ++i) xs.push_back(i);
    return xs;
}

TEST_F(SeriesFunctionTest, FirstBarSumsTheWholeWindowFromBarZero) {
    // 24 times 2.0. The offsets run from 0 to 23, so from bar 0 the farthest read is 23 bars too
    // far.
    EXPECT_EQ(On(0, 2.0, 24), 48.0);
    EXPECT_EQ(record().MaxLookback, 23);
    EXPECT_EQ(record().LookbackExceeded, 1);
    EXPECT_EQ(record().SeriesIndex.count("/site/v1"), 1u);
}

TEST_F(SeriesFunctionTest, WarmUpAndRunningUpdateCoverTheLastBars) {
    const auto sums = Run(Counting(31), 24);
    EXPECT_EQ(sums[5], 39.0);    // 1 + ... + 6 and 18 times bar 0's 1
    EXPECT_EQ(sums[23], 300.0);  // last warm-up bar
    EXPECT_EQ(sums[24], 324.0);  // first running update
    EXPECT_EQ(sums[30], 468.0);  // 8 + ... + 31
}

TEST_F(SeriesFunctionTest, AverageOfAConstantIsTheConstant) {
    for (double avg : Run(std::vector<double>(20, 5.0), 6, Function::Average)) EXPECT_EQ(avg, 5.0);
    EXPECT_EQ(record().SeriesIndex.count("/site/f_AverageFC,2"), 1u);
    // The sum inside the average has this longer key, so it cannot meet a plain SumFC at the same
    // prefix, which uses /site/v1.
    EXPECT_EQ(record().SeriesIndex.count("/site/f_AverageFC,1/v1"), 1u);
}

TEST_F(SeriesFunctionTest, CallSitesKeepTheirOwnSums) {
    On(0, 1.0, 3, Function::Sum, "/a");
    On(0, 2.0, 3, Function::Sum, "/b");
    // Bar 1 is below the length 3, so the window is added up afresh: 1 + 1 + 1 here, 2 + 2 + 2 for
    // /b.
    EXPECT_EQ(On(1, 1.0, 3, Function::Sum, "/a"), 3.0);
    EXPECT_EQ(On(1, 2.0, 3, Function::Sum, "/b"), 6.0);

    // The same prefix twice on one bar shares one sum: the second call starts
    // from the same previous sum and overwrites the first call's result.
    EXPECT_EQ(On(2, 10.0, 1, Function::Sum, "/a"), 3.0 + 10.0 - 1.0);
    // A new input first bound at bar 2 holds 4.0 on all its bars, so 4.0 goes in and 4.0 comes
    // out. The 12.0 of the call before plays no part.
    CSeriesVar other;
    BindSeries(other, 4.0, "/other", &record(), false);
    EXPECT_EQ(f.SumFC("/a", other, 1), 3.0 + 4.0 - 4.0);
    CSeriesVar sum;
    // With carry the binding takes the latest stored sum, so the initial 0.0 is not used.
    BindSeries(sum, 0.0, "/a/v1", &record(), true);
    EXPECT_EQ(SeriesValue(sum, 0), 3.0);
}

TEST_F(SeriesFunctionTest, ReevaluatingABarReplacesItsSumOnly) {
    Run({1, 2, 3, 4, 5, 6}, 3);
    const double before = On(5, 6.0, 3);
    // The update starts from bar 4's sum: 12 + 100 - 3 = 109. Starting from bar 5's own sum would
    // count that bar twice.
    EXPECT_EQ(On(5, 100.0, 3), before - 6.0 + 100.0);
    EXPECT_EQ(On(5, 6.0, 3), before);
    CSeriesVar sum;
    BindSeries(sum, 0.0, "/site/v1", &record(), true);
    EXPECT_EQ(SeriesValue(sum, 1), 4.0 + 5.0 + 3.0);
}

TEST_F(SeriesFunctionTest, FractionalLengthsRoundDifferentlyInTheTwoBranches) {
    // 2.5: the warm-up sums 0, 1 and 2 bars ago, the update takes out 2 bars ago.
    const auto sums = Run({1, 2, 4, 8, 16}, 2.5);
    EXPECT_EQ(sums[0], 3.0);
    EXPECT_EQ(sums[1], 4.0);
    EXPECT_EQ(sums[2], 4.0 + 2.0 + 1.0) << "the counter 2 is still below 2.5";
    // Bar 3 is past 2.5, so the update runs with the offset cut to 2: the 2 of bar 1 goes out, and
    // the 1 of bar 0 stays in the sum.
    EXPECT_EQ(sums[3], 7.0 + 8.0 - 2.0);

    // Only the current bar is summed, and the divisor is the length 0.3 itself, not a rounded one.
    EXPECT_DOUBLE_EQ(On(0, 3.0, 0.3, Function::Average, "/short"), 3.0 / 0.3);
}

struct OddLength {
    double length;
    std::vector<double> expected;  // averages over the input 1, 2, 3
};

TEST_F(SeriesFunctionTest, OddLengthsGiveDefinedValues) {
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::nan("");
    // No bar index is below any of these lengths, so the update runs from bar 0. For -1 the value
    // taken out lies one bar ahead, where the read gives the largest double: 0 + 1 - max rounds to
    // -max, and dividing by -1 gives max.
    const OddLength cases[] = {
        {0.0, {kNaN, kNaN, kNaN}},
        {-1.0, {kMax, kInf, kInf}},                // sums -max, then -inf
        {-kInf, {0.0, kNaN, kNaN}},                // -max / -inf, then -inf / -inf
        {kNaN, {kNaN, kNaN, kNaN}},                // no warm-up, nothing in or out
        {-3.0e9, {kMax / 3.0e9, kInf, kInf}},      // offsets saturate at the 32-bit end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Sums carry over from bar to bar in the record, so each length needs a record of its own.
        HostRecord fresh;
        for (int i = 0; i < 3; ++i) fresh.AppendBar(MakeBar(1, 2, 1, 2, 10));
        CSystemFuncs freshFuncs(&fresh.Record());
        for (int b = 0; b < 3; ++b) {
            fresh.Record().CurrentBarIndex = b;
            CSeriesVar input;
            BindSeries(input, b + 1.0, "/input", &fresh.Record(), false);
            const double avg = static_cast<CSysFuncBase&>(freshFuncs).AverageFC("/p", input, c.length);
            // NaN is not equal to itself, so EXPECT_EQ could not match it.
            if (std::isnan(c.expected[b])) {
                EXPECT_TRUE(std::isnan(avg)) << avg;
            } else {
                EXPECT_EQ(avg, c.expected[b]);
            }
        }
    }
}

TEST_F(SeriesFunctionTest, LateStartOnAnEmptyStoreFallsShortByTheFirstValue) {
    // Counter 10 is not below the length 3: the update runs at once over a sum
    // of 0 and an argument history filled with the first value seen.
    EXPECT_EQ(On(10, 5.0, 3), 0.0);
    EXPECT_EQ(On(11, 6.0, 3), 1.0);
    EXPECT_EQ(On(12, 7.0, 3), 3.0);
    // The 5.0 went in once and came out four times, on bars 10 to 13, which leaves the sum 15
    // short of 21.
    EXPECT_EQ(On(13, 8.0, 3), (6.0 + 7.0 + 8.0) - 3 * 5.0);
}

struct Recovery {
    const char* what;
    std::vector<double> input;
    std::vector<double> expected;  // sums over 3 bars
};

TEST_F(SeriesFunctionTest, SumsThatAreNotFiniteRecoverWhenTheWindowAllows) {
    constexpr double kBig = 1e308;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::nan("");
    // In the first row 1e308 + 1e308 passes the largest double, about 1.8e308, so bar 3 is
    // infinite. At bar 6 a plain update would give 1e308 + 6 - 1e308 = 0, the small values having
    // been rounded away; the expected 15 needs 4 + 5 + 6 added up anew. In the other rows a plain
    // update would end in NaN and never leave it.
    const Recovery cases[] = {
        {"overflow", {1, 2, kBig, kBig, 4, 5, 6, 7}, {3, 4, kBig, kInf, kInf, kBig, 15, 18}},
        {"infinite value", {1, 2, 3, kInf, 4, 5, 6, 7}, {3, 4, 6, kInf, kInf, kInf, 15, 18}},
        {"both infinities", {1, 2, kInf, -kInf, 4, 5, 6, 7}, {3, 4, kInf, kNaN, kNaN, -kInf, 15, 18}},
        {"NaN", {1, 2, 3, kNaN, 4, 5, 6, 7}, {3, 4, 6, kNaN, kNaN, kNaN, 15, 18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (Function fn : {Function::Sum, Function::Average}) {
            HostRecord fresh;
            for (std::size_t i = 0; i < c.input.size(); ++i) fresh.AppendBar(MakeBar(1, 2, 1, 2, 10));
            CSystemFuncs freshFuncs(&fresh.Record());
            CSysFuncBase& g = freshFuncs;
            for (std::size_t b = 0; b < c.input.size(); ++b) {
                fresh.Record().CurrentBarIndex = static_cast<std::int32_t>(b);
                CSeriesVar input;
                BindSeries(input, c.input[b], "/input", &fresh.Record(), false);
                const double got = fn == Function::Sum ? g.SumFC("/p", input, 3) : g.AverageFC("/p", input, 3);
                // The average divides after summing, so one table serves both functions.
                const double want = fn == Function::Sum ? c.expected[b] : c.expected[b] / 3;
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(got)) << "bar " << b << ": " << got;
                } else {
                    EXPECT_EQ(got, want) << "bar " << b;
                }
            }
            // The 2 comes from bar 0, whose window of three bars reaches two bars too far.
            EXPECT_EQ(fresh.Record().MaxLookback, 2) << "the sums afresh read nothing before bar 0";
        }
    }
}

struct Truncation {
    double in;
    std::int32_t out;
};

TEST(WholeNumbers, TruncationIsTotalAndSaturates) {
    // Fractions are cut toward zero, values out of range take the nearer 32-bit end, and NaN gives
    // 0. A bare cast of such values is undefined in C++, so the function has to settle them
    // itself.
    const Truncation cases[] = {
        {2.9, 2}, {-2.9, -2}, {0.0, 0}, {-0.4, 0},
        {2147483647.0, 2147483647}, {2147483648.0, 2147483647}, {1e300, 2147483647},
        {std::numeric_limits<double>::infinity(), 2147483647},
        {-2147483648.0, -2147483647 - 1}, {-1e300, -2147483647 - 1},
        {-std::numeric_limits<double>::infinity(), -2147483647 - 1},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TruncateToInt32(c.in), c.out) << c.in;
}

}  // namespace

}  // namespace wvad
