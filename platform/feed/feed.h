// Running the module over one file's bars, as the platform would: all at
// once, or as a live feed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module/host/system_funcs.h"
#include "platform/record/host_record.h"

// The lengths the module takes with an empty parameter list; a front door that
// is given only one of them passes the other at its default.
inline constexpr double kDefaultSum = 24.0;
inline constexpr double kDefaultAvg = 6.0;

struct RunSettings {
    std::vector<double> Parameters;  // empty: the module's defaults
    int LiveTicks = 0;               // 0: one call over every bar
};

struct Evaluation {
    std::int64_t Calls = 0;
    std::int32_t MaxLookback = 0;
    std::int32_t LookbackExceeded = 0;
};

// Feeds `record` (fresh, without bars) and calls `execute` on it.
Evaluation Evaluate(ExecuteFunction execute, const std::vector<HostBar>& bars, const RunSettings& settings,
                    HostRecord& record);

// One call over the bars `record` holds already (fresh, never evaluated), as
// Evaluate makes it once it has appended them.
Evaluation EvaluateHeldBars(ExecuteFunction execute, const std::vector<double>& parameters, HostRecord& record);

// One update of a live feed: `bar` starts a new bar or rewrites the forming
// one, then the module runs once, resuming from the CurrentBarIndex it left.
enum class Tick { NewBar, SameBar };
void ExecuteTick(ExecuteFunction execute, const HostBar& bar, Tick tick, HostRecord& record);

// The forming bar after `tick` of `ticks` updates: from its open towards
// `final`, which the last update reaches exactly.
HostBar FormingBar(const HostBar& final, int tick, int ticks);
