// One file's bars evaluated by the array kernel instead of the module: the
// plot lines the module's record would hold after the same feed, to the bit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/record/host_record.h"
#include "program/engine_choice.h"
#include "program/input/bar.h"

namespace wvad {

struct KernelEvaluation {
    std::vector<PlotLine> Lines;  // "WVAD", "WVAD Avg" and the zero line, as the module names them
    std::int32_t MaxLookback = 0;
    std::int64_t Updates = 0;  // the stream's appends and rewrites; 0 for a whole history at once
};

// With `liveTicks` 0 the whole history in one pass, on up to `threads`
// threads (a run of many files shares its workers out); otherwise the ticks
// the feed would give the module (FormingBar), through the kernel's stream.
// Raises std::length_error for more bars than the module numbers.
KernelEvaluation EvaluateWithArrays(std::span<const Bar> bars, const KernelLengths& lengths, int liveTicks,
                                    unsigned threads = 1);

}  // namespace wvad
