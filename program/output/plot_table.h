// What the outputs take from an evaluation: each plot's values, bar by bar,
// read where the evaluation keeps them, with the name people see and the
// role the indicator's description gives it; and the warm-up. The module's
// record and the array kernel both provide one through the feed side; the
// outputs cannot tell them apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "module/host/contract.h"
#include "module/host/description.h"

namespace wvad {

// One plot's values; a bar never plotted holds none.
class PlotSeries {
public:
    virtual std::size_t Size() const = 0;
    virtual std::optional<double> At(std::size_t bar) const = 0;
    // Every bar's value, read in place, where every bar holds one; empty otherwise.
    virtual std::span<const double> EveryBar() const { return {}; }

protected:
    PlotSeries() = default;
    PlotSeries(const PlotSeries&) = default;
    PlotSeries& operator=(const PlotSeries&) = default;
    ~PlotSeries() = default;
};

// `each(bar, value)` for bars [0, end), in order; bars past the series hold no value.
template <typename Each>
void ForEachValue(const PlotSeries& series, std::size_t end, Each each) {
    const std::span<const double> every = series.EveryBar();
    if (!every.empty() || series.Size() == 0) {
        for (std::size_t bar = 0; bar < end; ++bar)
            each(bar, bar < every.size() ? std::optional<double>(every[bar]) : std::nullopt);
        return;
    }
    for (std::size_t bar = 0; bar < end; ++bar) each(bar, series.At(bar));
}

struct PlotColumn {
    std::string Name;                       // UTF-8, as the outputs show it
    std::optional<indicator::Role> Plays;   // none: a plot the description does not know
    const PlotSeries* Values = nullptr;
};

struct PlotTable {
    std::vector<PlotColumn> Lines;  // in the order the module first plotted them
    std::int32_t MaxLookback = 0;   // the first bars whose values read before the first bar
    double AverageLength = kDefaultAvgLength;  // the average's length as the module was given it

    // The plot that plays `role`, if the evaluation plotted it.
    const PlotColumn* Of(indicator::Role role) const {
        for (const PlotColumn& line : Lines)
            if (line.Plays == role) return &line;
        return nullptr;
    }
};

// The warm-up as the charts shade it (the description's rule), not cut to
// the bars there are.
inline indicator::WarmUp WarmUpOf(const PlotTable& plots) {
    return indicator::WarmUpOf(plots.MaxLookback, plots.AverageLength, static_cast<std::size_t>(-1));
}

}  // namespace wvad
