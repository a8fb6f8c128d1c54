/*
 * Puts the same bars through the module's Execute and through the array kernel, with the module's
 * plots as the expected side throughout. The history check feeds one HostRecord whole, then
 * compares its plots with one whole-history call and with staged calls over ranges. The live check
 * moves a HostRecord and a kernel stream forward together, one step at a time, and compares them
 * before the next step. LengthsOf supplies the kernel's lengths from the parameters the host is
 * given, so both sides must start from the same list.
 */
#include "tests/arrays/against_module.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "arrays/wvad_arrays.h"
#include "module/host/contract.h"
#include "platform/record/host_record.h"
#include "tests/support/plot_values.h"

namespace wvad {

namespace kernel = wvad::arrays;

namespace {

kernel::Bar KernelBar(const HostBar& bar) { return {bar.Open, bar.High, bar.Low, bar.Close, bar.Volume}; }

// Exact, and NaNs told apart from numbers: the hexadecimal form.
std::string Shown(double x) {
    // The longest finite form, such as -0x1.fffffffffffffp+1023, takes 24 characters and its
    // terminator, so 40 leaves room.
    char text[40];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

// ADD_FAILURE records the failure but does not return, so the 0.0 only satisfies the return type:
// the test has already failed even if the kernel's value is 0.0 too.
double PlotAt(const HostRecord& host, std::string_view name, std::int32_t bar) {
    const PlotLine* line = host.FindPlot(name);
    if (line == nullptr || !line->At(bar)) {
        ADD_FAILURE() << name << " not plotted on bar " << bar;
        return 0.0;
    }
    return *line->At(bar);
}

}  // namespace

bool SameValue(double actual, double expected) {
    if (std::isnan(expected)) return std::isnan(actual);
    return std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected);
}

testing::AssertionResult SameValues(const std::vector<double>& actual, const std::vector<double>& expected) {
    // Checked before the loop, which indexes both vectors by the length of `actual`.
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " values against " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (!SameValue(actual[i], expected[i]))
            return testing::AssertionFailure()
                   << "bar " << i << ": " << Shown(actual[i]) << " against the module's " << Shown(expected[i]);
    return testing::AssertionSuccess();
}

namespace {

struct Columns {
    std::vector<double> open, high, low, close, volume;
    // The view borrows the vectors' storage, so it holds only while this object lives and its
    // vectors do not grow.
    kernel::BarColumns View() const { return {open.data(), high.data(), low.data(), close.data(), volume.data()}; }
};

Columns ColumnsOf(const std::vector<HostBar>& bars) {
    Columns columns;
    for (const HostBar& bar : bars) {
        columns.open.push_back(bar.Open);
        columns.high.push_back(bar.High);
        columns.low.push_back(bar.Low);
        columns.close.push_back(bar.Close);
        columns.volume.push_back(bar.Volume);
    }
    return columns;
}

}  // namespace

void ExpectHistoryAsModule(const std::vector<HostBar>& bars, const Parameters& params,
                           const std::vector<StageSplit>& splits) {
    HostRecord host;
    host.SetParameters(params);
    const Evaluation evaluation = Feed(&Execute, bars, host);
    const Columns columns = ColumnsOf(bars);
    const auto count = static_cast<std::int64_t>(bars.size());
    const Lengths lengths = LengthsOf(params);

    std::vector<double> wvad(bars.size()), avg(bars.size());
    const std::int32_t lookback =
        kernel::EvaluateHistory(columns.View(), count, lengths.sum, lengths.avg, wvad.data(), avg.data());
    EXPECT_EQ(lookback, evaluation.MaxLookback);
    EXPECT_EQ(kernel::MaxLookback(count, lengths.sum, lengths.avg), evaluation.MaxLookback);
    // Without bars only the lookbacks are compared; no plot is looked up.
    if (bars.empty()) return;
    EXPECT_TRUE(SameValues(wvad, PlotValues(host, kWvad))) << kWvad;
    EXPECT_TRUE(SameValues(avg, PlotValues(host, kWvadAvg))) << kWvadAvg;

    for (const StageSplit& split : splits) {
        SCOPED_TRACE("terms " + std::to_string(split.terms) + " bars a call, sums " + std::to_string(split.sums));
        // New buffers for each split, so values left by an earlier split cannot pass for this
        // one's.
        std::vector<double> terms(bars.size()), stagedWvad(bars.size()), stagedAvg(bars.size());
        // The output pointer is moved to `first`, while the columns are passed whole. With 2601
        // bars and 512 a call, the sixth call starts at 2560 and takes the remaining 41. A split
        // size must be above zero, or the loop never advances.
        for (std::int64_t first = 0; first < count; first += split.terms)
            kernel::EvaluateTerms(columns.View(), first, std::min(split.terms, count - first), terms.data() + first);
        // Both sums start at zero for each split and live across all its ranges.
        double sum = 0.0;
        double avgSum = 0.0;
        for (std::int64_t first = 0; first < count; first += split.sums) {
            const std::int64_t size = std::min(split.sums, count - first);
            // The average reads stagedWvad, so each range needs its WVAD values before its
            // averages.
            ASSERT_TRUE(kernel::EvaluateWvad(terms.data(), first, size, lengths.sum, sum, stagedWvad.data()));
            ASSERT_TRUE(kernel::EvaluateWvadAvg(stagedWvad.data(), first, size, lengths.avg, avgSum, stagedAvg.data()));
        }
        EXPECT_TRUE(SameValues(stagedWvad, PlotValues(host, kWvad))) << kWvad;
        EXPECT_TRUE(SameValues(stagedAvg, PlotValues(host, kWvadAvg))) << kWvadAvg;
    }
}

void ExpectLiveAsModule(const std::vector<LiveStep>& steps, const Parameters& params) {
    HostRecord host;
    host.SetParameters(params);
    const Lengths lengths = LengthsOf(params);
    // Bytes are rounded up to whole doubles, so 20 bytes would take 3. The buffer is declared
    // before the stream and so outlives it.
    std::vector<double> state((kernel::StreamStateBytes(lengths.sum, lengths.avg) + 7) / 8);
    kernel::Stream stream;
    ASSERT_TRUE(stream.Start(lengths.sum, lengths.avg, state.data()));

    std::vector<double> wvad, avg;  // the stream's latest values of each bar
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const LiveStep& step = steps[i];
        FeedTick(&Execute, step.bar, step.tick, host);
        // A new bar gets a placeholder slot that the lines below fill; a rewrite overwrites the
        // last slot. The first step must therefore be a NewBar, or back() would be called on an
        // empty vector.
        if (step.tick == Tick::NewBar) {
            ASSERT_TRUE(stream.Append(KernelBar(step.bar)));
            wvad.push_back(0.0);
            avg.push_back(0.0);
        } else {
            ASSERT_TRUE(stream.Rewrite(KernelBar(step.bar)));
        }
        wvad.back() = stream.Forming().wvad;
        avg.back() = stream.Forming().wvadAvg;

        const std::int32_t forming = host.BarCount() - 1;
        // On the first bar, forming - 1 is -1, and the max keeps the loop to bar 0 alone.
        for (std::int32_t bar = std::max(forming - 1, 0); bar <= forming; ++bar) {
            const auto at = static_cast<std::size_t>(bar);
            ASSERT_TRUE(SameValue(wvad[at], PlotAt(host, kWvad, bar)))
                << "step " << i << ", WVAD of bar " << bar << ": " << Shown(wvad[at]);
            ASSERT_TRUE(SameValue(avg[at], PlotAt(host, kWvadAvg, bar)))
                << "step " << i << ", WVAD Avg of bar " << bar << ": " << Shown(avg[at]);
        }
        ASSERT_EQ(stream.MaxLookback(), host.Record().MaxLookback) << "step " << i;
    }
    if (steps.empty()) return;
    EXPECT_TRUE(SameValues(wvad, PlotValues(host, kWvad))) << kWvad;
    EXPECT_TRUE(SameValues(avg, PlotValues(host, kWvadAvg))) << kWvadAvg;
}

}  // namespace wvad
