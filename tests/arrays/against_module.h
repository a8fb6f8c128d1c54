// The array kernel and the module, run over the same bars, compared: every
// value that is not NaN to the bit, a NaN against any NaN, and the record's
// MaxLookback. The module runs through the feed, as every front door runs it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sysfuncs/host_bar.h"
#include "tests/arrays/kernel_cases.h"

namespace wvad {

// Equal to the bit where `expected` is not NaN, NaN where it is.
bool SameValue(double actual, double expected);
testing::AssertionResult SameValues(const std::vector<double>& actual, const std::vector<double>& expected);

// The staged evaluation's ranges: EvaluateTerms over `terms` bars a call,
// EvaluateWvad then EvaluateWvadAvg over `sums` bars a call (the last call of each the rest).
struct StageSplit {
    std::int64_t terms;
    std::int64_t sums;
};

// One Execute over all the bars against EvaluateHistory, and against the
// staged evaluation split each way given.
void ExpectHistoryAsModule(const std::vector<HostBar>& bars, const Parameters& params,
                           const std::vector<StageSplit>& splits = {});

// Each step a FeedTick against the stream's Append or Rewrite: after every
// step the forming bar and the bar before it (which the module evaluates
// again when a bar arrives), at the end every bar.
void ExpectLiveAsModule(const std::vector<LiveStep>& steps, const Parameters& params);

}  // namespace wvad
