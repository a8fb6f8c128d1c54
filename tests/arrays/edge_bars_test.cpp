// The kernel against the module on bars that reach the corners of the
// arithmetic: non-finite fields, flat, inverted and nearly flat ranges,
// volumes at the ends of the double range, and sums that overflow and must
// be summed afresh (the table is in kernel_cases.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "tests/arrays/against_module.h"

namespace wvad {

namespace {

TEST(EdgeBars, WholeHistoryAsOneCall) {
    for (const EdgeCase& edge : EdgeCases())
        for (const Parameters& params : EdgeParameters()) {
            SCOPED_TRACE(edge.name + " " + testing::PrintToString(params));
            ExpectHistoryAsModule(edge.bars, params);
        }
}

TEST(EdgeBars, TickByTickAsTheLiveFeed) {
    for (const EdgeCase& edge : EdgeCases())
        for (const Parameters& params : EdgeParameters()) {
            SCOPED_TRACE(edge.name + " " + testing::PrintToString(params));
            ExpectLiveAsModule(TickByTick(edge.bars, kEdgeTicks), params);
        }
}

// The edited bars only while forming: each arrives edited and is rewritten
// to its ordinary prices, so nothing of the edit may remain.
TEST(EdgeBars, EditsOnlyWhileFormingLeaveNoTrace) {
    for (const EdgeCase& edge : EdgeCases())
        for (const Parameters& params : EdgeParameters()) {
            SCOPED_TRACE(edge.name + " " + testing::PrintToString(params));
            ExpectLiveAsModule(EditedOnlyWhileForming(edge), params);
        }
}

// Staged, the seams between ranges fall on the non-finite bars (511, 512,
// 1024, 1536, 2047), inside the warm-up and on every bar.
TEST(EdgeBars, LongHistoryAcrossTheKernelsBlocks) {
    const std::vector<StageSplit> splits = {{512, 512}, {1, 3}, {3, 1}, {1024, 7}, {511, 2601}, {2601, 512}};
    for (const EdgeCase& edge : BlockSeamCases())
        for (const Parameters& params : BlockSeamParameters()) {
            SCOPED_TRACE(edge.name + " " + testing::PrintToString(params));
            ExpectHistoryAsModule(edge.bars, params, splits);
        }
}

TEST(EdgeBars, NoBars) {
    for (const Parameters& params : EdgeParameters()) ExpectHistoryAsModule({}, params);
}

}  // namespace

}  // namespace wvad
