// Where the time axis is labelled: at the first bar of each calendar period
// (years, months, days, hours or minutes, the finest that leaves room), with
// that bar's own time, so a label is always a time that has a bar; the
// coarser date written once below wherever it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "program/output/bar_columns.h"
#include "program/output/bar_view.h"

namespace wvad {

struct TimeTick {
    std::size_t Column;
    std::string Label;    // "Apr", "11", "09:30", "2024": the first bar's, at the level's unit
    std::string Context;  // "2024", "2024-01", "2024-01-03" where it changes; else empty
};

// What the ticks need to know of all the times, gathered a bar at a time.
struct TimeFacts {
    bool Intraday = false;  // some bar has a time of day
    bool InOrder = true;    // no time before the one before it
    bool Started = false;
    std::int64_t Last = 0;
    void Add(std::int64_t time) {
        Intraday = Intraday || time % 86400 != 0;
        InOrder = InOrder && (!Started || time >= Last);
        Started = true;
        Last = time;
    }
};

std::vector<TimeTick> TimeTicks(const BarView& bars, const BarColumns& columns);
// The same, given the facts of every bar's time.
std::vector<TimeTick> TimeTicks(const BarView& bars, const BarColumns& columns, const TimeFacts& facts);

}  // namespace wvad
