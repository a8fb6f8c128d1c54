// What the writers take from an evaluation: the plot lines, in the order the
// module first plotted them, and the warm-up. The module's record provides
// one, and so does the array kernel's evaluation, which fills plot lines of
// its own; the writers cannot tell them apart.
#pragma once

#include <cstdint>
#include <span>

#include "platform/record/host_record.h"

namespace wvad {

struct PlotTable {
    std::span<const PlotLine> Lines;
    std::int32_t MaxLookback = 0;  // the first bars whose values read before the first bar
};

// A view of the record's plots, valid while the record is.
inline PlotTable PlotsOf(const HostRecord& record) { return {record.Plots(), record.Record().MaxLookback}; }

}  // namespace wvad
