// Histories evaluated by the array kernel: one, or many symbols' histories
// side by side, each group on its own, spread over threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "arrays/wvad_arrays.h"

namespace wvad {

// Group g is bars [bounds[g], bounds[g + 1]), evaluated as if it were the
// whole history. `wvad` and `wvadAvg` hold bounds.back() values each. Lengths
// must be covered (arrays::IsCoveredLength). Returns the largest look-back of
// any group (0 without bars). Needs no interpreter lock; uses at most
// `threads` threads, the calling one among them: many groups are shared out
// whole, one long history is evaluated in stages (its terms a chunk at a time
// on every thread, the line and then the average chunk after chunk, each on
// a thread of its own), the same doubles either way.
//
// `interrupted`, when given, is called on the calling thread between its
// groups (or chunks of one long history), at most every kInterruptCheck; once it returns true no group is
// started any more and, when every thread has stopped, nullopt is returned
// (the outputs then hold some groups' values only).
//
// `order`, when given, holds bounds.back() row numbers, each below it: group
// g is then the rows order[bounds[g]] ... order[bounds[g + 1] - 1] of the
// columns, in that order, and their values go to the same rows of `wvad` and
// `wvadAvg`.
//
// `firstFaulty`, when given, receives the smallest row number whose bar
// breaks a bar rule (bar_rules.h), or kNoFaultyBar: checked as each chunk's
// or group's prices are read, the values evaluated all the same. Without
// it nothing is checked.
std::optional<std::int32_t> EvaluateGroups(const arrays::BarColumns& bars, std::span<const std::int64_t> bounds,
                                           std::int32_t sumLength, std::int32_t avgLength, double* wvad,
                                           double* wvadAvg, unsigned threads,
                                           const std::function<bool()>& interrupted = {},
                                           const std::int64_t* order = nullptr,
                                           std::int64_t* firstFaulty = nullptr);

// Threads worth starting for `bars` bars in `groups` groups on this machine.
unsigned ThreadsFor(std::int64_t bars, std::size_t groups);

}  // namespace wvad
