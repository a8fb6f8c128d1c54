// Bars for tests: hand-made ones and a seeded, realistic daily series.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sysfuncs/host_bar.h"

HostBar MakeBar(double open, double high, double low, double close, double volume,
                std::int64_t time = 0);

// Daily bars of a random walk with a drift, volume clustering, some flat bars
// (High == Low) and some bars without volume; the same seed gives the same bars.
std::vector<HostBar> SyntheticDailyBars(int count, std::uint32_t seed);
