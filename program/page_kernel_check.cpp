#include "program/page_kernel_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "arrays/wvad_arrays.h"
#include "module/host/description.h"

namespace wvad {

bool KernelGivesPlots(const Evaluated& evaluated, const PageLengths& lengths) {
#ifdef WVAD_PAGE_KERNEL
    const auto whole = [](double length, const indicator::Parameter& parameter) {
        return length >= parameter.Least && length <= parameter.PageMost && length == std::floor(length);
    };
    const BarView& bars = evaluated.Bars;
    const PlotColumn* const line = evaluated.Plots.Of(indicator::Role::Line);
    const PlotColumn* const average = evaluated.Plots.Of(indicator::Role::Average);
    if (line == nullptr || average == nullptr || bars.empty() ||
        !whole(lengths.Sum, indicator::kParameters[indicator::kSumLength]) ||
        !whole(lengths.Average, indicator::kParameters[indicator::kAvgLength]))
        return false;
    const std::size_t n = bars.size();
    std::vector<double> columns(n * 7);
    for (std::size_t i = 0; i < n; ++i) {
        const Bar bar = bars[i];
        columns[i] = bar.Open;
        columns[n + i] = bar.High;
        columns[2 * n + i] = bar.Low;
        columns[3 * n + i] = bar.Close;
        columns[4 * n + i] = bar.Volume;
    }
    const double* in = columns.data();
    const std::int32_t lookback = arrays::EvaluateHistory({in, in + n, in + 2 * n, in + 3 * n, in + 4 * n},
                                                          static_cast<std::int64_t>(n), static_cast<std::int32_t>(lengths.Sum),
                                                          static_cast<std::int32_t>(lengths.Average),
                                                          columns.data() + 5 * n, columns.data() + 6 * n);
    if (lookback != evaluated.Plots.MaxLookback) return false;
    const PlotSeries* const shown[2] = {line->Values, average->Values};
    for (std::size_t k = 0; k < 2; ++k) {
        const double* kernel = columns.data() + (5 + k) * n;
        for (std::size_t i = 0; i < n; ++i) {
            const auto value = shown[k]->At(i);
            if (!value) return false;
            const bool same = std::isnan(*value) ? std::isnan(kernel[i])
                                                 : std::memcmp(&*value, &kernel[i], sizeof(double)) == 0;
            if (!same) return false;
        }
    }
    return true;
#else
    (void)evaluated, (void)lengths;
    return false;
#endif
}

}  // namespace wvad
