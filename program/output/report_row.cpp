#include "program/output/report_row.h"

#include <algorithm>
#include <cmath>

#include "program/input/gbk_to_utf8.h"
#include "program/output/bar_precision.h"
#include "program/output/price_text.h"

namespace wvad {

namespace {

std::optional<double> Finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> FiniteAt(const PlotLine& line, std::size_t bar) {
    const auto value = line.At(static_cast<std::int32_t>(bar));
    return value ? Finite(*value) : std::nullopt;
}

// Above (1), below (-1) or on (0) the average; nothing where either is missing.
std::optional<int> Side(const PlotLine& wvad, const PlotLine& average, std::size_t bar) {
    const auto w = FiniteAt(wvad, bar), a = FiniteAt(average, bar);
    if (!w || !a) return std::nullopt;
    return *w > *a ? 1 : *w < *a ? -1 : 0;
}

// The latest bar in the window whose side differs from the last side taken
// before it (a touch, side 0, is no crossing; a missing value ends the run).
void FindCrossing(const PlotLine& wvad, const PlotLine& average, std::size_t bars, std::size_t firstCounted,
                  std::size_t within, ReportRow& row) {
    if (bars < 2) return;
    const std::size_t from = std::max<std::size_t>({firstCounted, bars > within ? bars - within : 0, 1});
    int before = 0;  // the side before, 0 while none is known
    // The side before the window, from the last bar that had one.
    for (std::size_t bar = from; bar-- > firstCounted;) {
        const auto side = Side(wvad, average, bar);
        if (!side) break;
        if (*side != 0) {
            before = *side;
            break;
        }
    }
    for (std::size_t bar = from; bar < bars; ++bar) {
        const auto side = Side(wvad, average, bar);
        if (!side) {
            before = 0;
            continue;
        }
        if (*side == 0) continue;
        if (before != 0 && before != *side) {
            row.CrossedBarsAgo = bars - 1 - bar;
            row.CrossedUp = *side > 0;
        }
        before = *side;
    }
}

}  // namespace

ReportRow SummarizeForReport(const BarFile& file, const PlotTable& plots, int within) {
    const auto& bars = file.Bars;
    ReportRow row;
    row.Bars = bars.size();
    row.PriceDecimals = PriceDecimals(bars);
    if (!bars.empty()) {
        row.Intraday = std::any_of(bars.begin(), bars.end(), [](const HostBar& bar) { return bar.Time % 86400 != 0; });
        row.LastSeconds = bars.back().Time;
        row.LastClose = Finite(bars.back().Close);
        if (bars.size() > 1 && row.LastClose && std::isfinite(bars[bars.size() - 2].Close) &&
            bars[bars.size() - 2].Close != 0) {
            const double previous = bars[bars.size() - 2].Close;
            row.ChangePercent = Finite((*row.LastClose - previous) / std::fabs(previous) * 100);
        }
        const std::size_t first = bars.size() > kSparklineBars ? bars.size() - kSparklineBars : 0;
        for (std::size_t i = first; i < bars.size(); ++i) row.Closes.push_back(bars[i].Close);
    }
    if (plots.Lines.size() >= 2 && !bars.empty()) {
        const PlotLine& wvad = plots.Lines[0];
        const PlotLine& average = plots.Lines[1];
        row.WvadName = PlotNameForPeople(wvad.Name());
        row.AverageName = PlotNameForPeople(average.Name());
        row.Wvad = FiniteAt(wvad, bars.size() - 1);
        row.WvadAverage = FiniteAt(average, bars.size() - 1);
        // Crossings while the average still leans on the warm-up do not count.
        FindCrossing(wvad, average, bars.size(), WarmUpOf(plots).Average, static_cast<std::size_t>(std::max(1, within)),
                     row);
    }
    return row;
}

}  // namespace wvad
