// Minute bars of a market for the program's benchmarks: prices in cents that
// stay in range over millions of bars, as in a real file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sysfuncs/host_bar.h"

// The seed the program's benchmarks and their files share by default.
inline constexpr std::uint32_t kMarketSeed = 20100104;

// `count` one-minute bars from 2010-01-04 09:30 UTC; the same seed gives the
// same bars.
std::vector<HostBar> MarketBars(std::size_t count, std::uint32_t seed = kMarketSeed);
