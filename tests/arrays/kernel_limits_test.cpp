// What the kernel refuses, and the longest length it covers.
#include <gtest/gtest.h>

#include <vector>

#include "arrays/wvad_arrays.h"
#include "tests/arrays/against_module.h"
#include "testing/bars.h"

namespace wvad {

namespace {

namespace kernel = wvad::arrays;

// Both outputs start at 7.0, a mark that shows whether a refused call wrote anything. The arrays
// hold one bar, so a call with a larger count must be refused before the columns are read.
TEST(KernelLimits, RefusesLengthsAndCountsItDoesNotCoverWritingNothing) {
    const double price[] = {10.0};
    const double volume[] = {1000.0};
    const kernel::BarColumns bars = {price, price, price, price, volume};
    struct Call {
        std::int64_t count;
        std::int32_t sum, avg;
    };
    // Each case breaks one argument and keeps the others valid: zero, negative and one past the
    // limit for a length, negative and one past the limit for the count.
    for (const Call call : {Call{1, 0, 6}, Call{1, 24, 0}, Call{1, -1, 6}, Call{1, kernel::kMaxLength + 1, 6},
                            Call{1, 24, kernel::kMaxLength + 1}, Call{-1, 24, 6}, Call{kernel::kMaxBars + 1, 24, 6}}) {
        double wvad = 7.0, avg = 7.0;
        EXPECT_EQ(kernel::EvaluateHistory(bars, call.count, call.sum, call.avg, &wvad, &avg), kernel::kRefused);
        EXPECT_EQ(wvad, 7.0);
        EXPECT_EQ(avg, 7.0);
        // StreamStateBytes sees only the lengths, so the two cases refused for their count are
        // left out: their lengths, 24 and 6, are valid.
        if (call.count == 1) {
            EXPECT_EQ(kernel::StreamStateBytes(call.sum, call.avg), 0u);
        }
    }
}

TEST(KernelLimits, StreamRefusesBadStateAndStepsOutOfTurn) {
    // The byte count is rounded up to whole doubles, plus one spare, so the start 4 bytes in still
    // has enough room and can only be refused for its alignment.
    std::vector<double> state((kernel::StreamStateBytes(24, 6) + 7) / 8 + 1);
    const kernel::Bar bar = {10, 12, 8, 11, 1000};
    kernel::Stream stream;
    EXPECT_FALSE(stream.Append(bar)) << "not started";
    EXPECT_FALSE(stream.Start(0, 6, state.data()));
    EXPECT_FALSE(stream.Append(bar)) << "refused start";
    EXPECT_FALSE(stream.Start(24, 6, nullptr));
    EXPECT_FALSE(stream.Start(24, 6, reinterpret_cast<char*>(state.data()) + 4)) << "misaligned";

    ASSERT_TRUE(stream.Start(24, 6, state.data()));
    EXPECT_FALSE(stream.Rewrite(bar)) << "no bar yet";
    EXPECT_EQ(stream.BarCount(), 0);
    EXPECT_EQ(stream.MaxLookback(), 0);
    EXPECT_TRUE(stream.Append(bar));
    EXPECT_TRUE(stream.Rewrite(bar));
    EXPECT_EQ(stream.BarCount(), 1);

    // The same memory is handed over uncleared, still holding the earlier bar's state.
    ASSERT_TRUE(stream.Start(24, 6, state.data())) << "a new start forgets the bars";
    EXPECT_EQ(stream.BarCount(), 0);
}

// Indices reach ten million bars before bar 0 on either window.
TEST(KernelLimits, LongestCoveredLengths) {
    // With only two bars, nearly the whole window lies before bar 0.
    const double longest = kernel::kMaxLength;
    ExpectHistoryAsModule(DailyBars(2, 3), {longest, longest});
}

}  // namespace

}  // namespace wvad
