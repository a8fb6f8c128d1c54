/*
 * Recomputes both plotted columns from the bars with the array kernel and compares them with the
 * evaluated ones, bar by bar. Bars pass through a small column buffer into terms, the terms into
 * the line, and the line into its average. A missing column, an unsuitable length, a kernel
 * refusal or one differing value ends the check with false. Built without WVAD_PAGE_KERNEL, the
 * function answers false for every input.
 */
#include "program/page_kernel_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "arrays/wvad_arrays.h"
#include "module/host/description.h"

namespace wvad {

bool KernelGivesPlots(const Evaluated& evaluated, const PageLengths& lengths) {
#ifdef WVAD_PAGE_KERNEL
    // NaN fails both range comparisons, so it is refused here too. The casts to int32 further down
    // rely on this test: they then drop no fraction.
    const auto whole = [](double length, const indicator::Parameter& parameter) {
        return length >= parameter.Least && length <= parameter.PageMost && length == std::floor(length);
    };
    const BarView& bars = evaluated.Bars;
    const PlotColumn* const lineColumn = evaluated.Plots.Of(indicator::Role::Line);
    const PlotColumn* const averageColumn = evaluated.Plots.Of(indicator::Role::Average);
    if (lineColumn == nullptr || averageColumn == nullptr || bars.empty() ||
        !whole(lengths.Sum, indicator::kParameters[indicator::kSumLength]) ||
        !whole(lengths.Average, indicator::kParameters[indicator::kAvgLength]))
        return false;
    // In the kernel's stages, a run of bars at a time: the terms, then the
    // line over them, then the average over the line into the terms' room.
    const std::size_t n = bars.size();
    std::vector<double> terms(n), line(n);
    constexpr std::size_t kRun = 4096;
    // Five columns laid end to end at fixed offsets: opens from 0, highs from 4096, volumes from
    // 16384. The offsets stay the same when the last run is shorter; 10000 bars give runs of 4096,
    // 4096 and 1808.
    std::vector<double> run(5 * kRun);
    for (std::size_t first = 0; first < n; first += kRun) {
        const std::size_t count = std::min(kRun, n - first);
        std::size_t i = 0;
        ForEachBar(bars, first, first + count, [&](const Bar& bar) {
            run[i] = bar.Open, run[kRun + i] = bar.High, run[2 * kRun + i] = bar.Low, run[3 * kRun + i] = bar.Close;
            run[4 * kRun + i] = bar.Volume;
            ++i;
        });
        const double* in = run.data();
        // A bar's term is its own alone: a run's terms are those of its bars from 0.
        arrays::EvaluateTerms({in, in + kRun, in + 2 * kRun, in + 3 * kRun, in + 4 * kRun}, 0,
                              static_cast<std::int64_t>(count), terms.data() + first);
    }
    const auto sum = static_cast<std::int32_t>(lengths.Sum), average = static_cast<std::int32_t>(lengths.Average);
    double lineSum = +0.0, averageSum = +0.0;
    if (!arrays::EvaluateWvad(terms.data(), 0, static_cast<std::int64_t>(n), sum, lineSum, line.data()) ||
        !arrays::EvaluateWvadAvg(line.data(), 0, static_cast<std::int64_t>(n), average, averageSum, terms.data()))
        return false;
    if (arrays::MaxLookback(static_cast<std::int64_t>(n), sum, average) != evaluated.Plots.MaxLookback) return false;
    const PlotSeries* const shown[2] = {lineColumn->Values, averageColumn->Values};
    // By now `terms` holds the averages, no longer the terms.
    const double* const kernelValues[2] = {line.data(), terms.data()};
    for (std::size_t k = 0; k < 2; ++k) {
        const double* kernel = kernelValues[k];
        for (std::size_t i = 0; i < n; ++i) {
            const auto value = shown[k]->At(i);
            if (!value) return false;
            // NaNs match whatever their bits; other values are compared as bytes, so +0.0 and -0.0
            // differ, which == would miss.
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
