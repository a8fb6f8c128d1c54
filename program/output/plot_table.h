// What the writers take from an evaluation: the plot lines, in the order the
// module first plotted them, and the warm-up. The module's record provides
// one, and so does the array kernel's evaluation, which fills plot lines of
// its own; the writers cannot tell them apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "module/host/contract.h"
#include "platform/record/host_record.h"

namespace wvad {

struct PlotTable {
    std::span<const PlotLine> Lines;
    std::int32_t MaxLookback = 0;  // the first bars whose values read before the first bar
    double AverageLength = kDefaultAvgLength;  // the average's length as the module was given it
};

// The warm-up as the charts shade it: WVAD's first MaxLookback bars, and the
// average's bars whose window still takes in one of those (its window is the
// length rounded half up, at least one bar, as the module counts it).
struct WarmUp {
    std::size_t Wvad = 0;
    std::size_t Average = 0;
};
WarmUp WarmUpOf(const PlotTable& plots);

// A view of the record's plots, valid while the record is.
inline PlotTable PlotsOf(const HostRecord& record) { return {record.Plots(), record.Record().MaxLookback}; }

}  // namespace wvad
