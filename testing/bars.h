// Synthetic bars for the tests, the benchmarks and the fuzzers: hand-made
// ones and two seeded series that look like a market's. The same seed always
// gives the same bars, on every machine; `wvad_make_bars` writes either series
// as a bar file for the program, the Python tests and the page's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sysfuncs/host_bar.h"

namespace wvad {

HostBar MakeBar(double open, double high, double low, double close, double volume, std::int64_t time = 0);

// Daily bars from 2010-01-01: a random walk with a drift, volume clustering,
// some halted days (one price, no volume) and some days without volume.
std::vector<HostBar> DailyBars(std::size_t count, std::uint32_t seed);

// The seed the program's benchmarks and their bar files share.
inline constexpr std::uint32_t kMinuteSeed = 20100104;

// One-minute bars from 2010-01-04 09:30 UTC: prices in cents whose log
// reverts slowly towards 100, so they stay in range over millions of bars;
// volume clusters; now and then a minute without trades.
std::vector<HostBar> MinuteBars(std::size_t count, std::uint32_t seed = kMinuteSeed);

}  // namespace wvad
