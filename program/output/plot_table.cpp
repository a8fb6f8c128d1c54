#include "program/output/plot_table.h"

#include <algorithm>
#include <cmath>

namespace wvad {

WarmUp WarmUpOf(const PlotTable& plots) {
    if (plots.MaxLookback <= 0) return {};
    const auto lookback = static_cast<std::size_t>(plots.MaxLookback);
    // Lengths come checked (finite, at most 10,000,000); a window is at least one bar.
    const double rounded = std::floor(plots.AverageLength + 0.5);
    const std::size_t window = rounded >= 1 && std::isfinite(rounded) ? static_cast<std::size_t>(rounded) : 1;
    return {lookback, lookback + window - 1};
}

}  // namespace wvad
