// The bars and lengths the kernel is checked on against the module: the
// project's bar files, the edge table and a fixed corpus of seeded random
// feeds. The GoogleTest checks of every native build run them, and
// write_kernel_cases writes them with the module's values for the
// WebAssembly build's check under node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/feed/feed.h"
#include "platform/sysfuncs/host_bar.h"

namespace wvad {

// The module's parameter list: none, SumLength alone, or both lengths.
using Parameters = std::vector<double>;

// The lengths Execute hands its body for these parameters.
struct Lengths {
    std::int32_t sum;
    std::int32_t avg;
};
Lengths LengthsOf(const Parameters& params);

struct LiveStep {
    HostBar bar;
    Tick tick;
};

// Each bar arriving as FormingBar's first state and rewritten towards its
// final prices, `ticks` states in all.
std::vector<LiveStep> TickByTick(const std::vector<HostBar>& finals, int ticks);

// The bars a feed leaves: each bar as its last step left it.
std::vector<HostBar> FinalBars(const std::vector<LiveStep>& steps);

// --- the project's bar files ---------------------------------------------

// Those the program's plots are pinned by (a .wvad.csv beside them) and the
// sample, as paths from the repository root, sorted.
std::vector<std::string> ProjectBarFiles();
// Read as the program reads them.
std::vector<HostBar> ReadProjectBars(const std::string& file);

// Every pair of lengths from 1 to past the bar count, and the defaults.
std::vector<Parameters> BarFileHistoryParameters(std::size_t bars);
// Each length once as the sum's and once as the average's.
std::vector<Parameters> BarFileLiveParameters(std::size_t bars);
inline constexpr int kBarFileTicks = 3;

// --- the edge table ------------------------------------------------------

// Ordinary daily bars with a few fields set to the corners of the
// arithmetic: non-finite fields, flat, inverted and nearly flat ranges,
// volumes at the ends of the double range, sums that overflow.
struct EdgeCase {
    std::string name;
    std::vector<HostBar> bars;
};
std::vector<EdgeCase> EdgeCases();
// The ordinary bars every edge case edits.
const std::vector<HostBar>& EdgeBaseBars();
// 24 and 6 by default, a few short pairs, and one pair past the bars.
const std::vector<Parameters>& EdgeParameters();
inline constexpr int kEdgeTicks = 2;
// Each bar arriving edited and rewritten to its ordinary prices, so that
// nothing of the edit may remain.
std::vector<LiveStep> EditedOnlyWhileForming(const EdgeCase& edge);

// A long history, which the kernel evaluates some hundreds of bars at a
// time: non-finite and overflowing bars on either side of those seams, and
// windows shorter and longer than one such block, over an odd count of bars.
std::vector<EdgeCase> BlockSeamCases();
const std::vector<Parameters>& BlockSeamParameters();

// --- the fixed corpus ----------------------------------------------------

// Feeds drawn from one seed, the same on every machine: bars of any bit
// pattern and the values where the arithmetic turns, lengths up to 3000,
// appends and rewrites in random order.
struct CorpusCase {
    std::string name;
    Parameters params;
    std::vector<LiveStep> steps;
};
std::vector<CorpusCase> FixedCorpus();

// --- all of it, for the WebAssembly build's check -------------------------

struct HistoryCase {
    std::string name;
    std::vector<HostBar> bars;
    Parameters params;
};
struct LiveCase {
    std::string name;
    std::vector<LiveStep> steps;
    Parameters params;
};
std::vector<HistoryCase> AllHistoryCases();
std::vector<LiveCase> AllLiveCases();

}  // namespace wvad
