/*
 * Reduces any number of bars to at most one candle and four line points per column, so a chart's
 * size depends on its width. BarColumns fixes which bars share a column; ColumnCandles and
 * ColumnLine walk those ranges in one pass, and both need a BarColumns made for the same number of
 * bars they read.
 */
#include "program/output/bar_columns.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace wvad {

// At 300.7 wide, 1000 bars get 300 columns and 5 bars get 5. With no bars the count is still 1, so
// Width() never divides by zero.
BarColumns::BarColumns(std::size_t bars, double left, double width)
    : bars_(bars),
      count_(std::max<std::size_t>(1, std::min(bars, static_cast<std::size_t>(std::max(1.0, std::floor(width)))))),
      left_(left),
      width_(width) {}

// Evenly: column c starts at bar floor(c x bars / count), in integers, so
// every column holds one bar or more and none is skipped.
std::size_t BarColumns::FirstBar(std::size_t column) const {
    return static_cast<std::size_t>(static_cast<unsigned long long>(column) * bars_ / count_);
}

std::size_t BarColumns::ColumnOf(std::size_t bar) const {
    if (bars_ == 0) return 0;
    // The last column whose first bar is at or before `bar`.
    std::size_t column = static_cast<std::size_t>((static_cast<unsigned long long>(bar) * count_ + count_ - 1) / bars_);
    // The division is an estimate that can pass the end; the clamp and the loops settle it on
    // FirstBar.
    column = std::min(column, count_ - 1);
    while (column > 0 && FirstBar(column) > bar) --column;
    while (column + 1 < count_ && FirstBar(column + 1) <= bar) ++column;
    return column;
}

std::vector<Candle> ColumnCandles(const BarView& bars, const BarColumns& columns) {
    std::vector<Candle> candles;
    if (bars.empty()) return candles;
    candles.reserve(columns.Count());
    for (std::size_t column = 0; column < columns.Count(); ++column) {
        const std::size_t first = columns.FirstBar(column), end = columns.FirstBar(column + 1);
        const Bar opening = bars[first];
        // Volume starts at 0 because the loop visits the first bar again.
        Candle candle{opening.Open, opening.High, opening.Low, bars[end - 1].Close, 0};
        ForEachBar(bars, first, end, [&](const Bar& bar) {
            candle.High = std::max(candle.High, bar.High);
            candle.Low = std::min(candle.Low, bar.Low);
            candle.Volume += bar.Volume;
        });
        candles.push_back(candle);
    }
    return candles;
}

std::vector<LinePoint> ColumnLine(const PlotSeries& line, const BarColumns& columns) {
    std::vector<LinePoint> points;
    if (columns.Bars() == 0) return points;
    bool broken = true;  // nothing drawn yet
    struct Seen {
        std::size_t Bar;
        double Value;
    };
    std::optional<Seen> start, lowest, highest, last;
    bool startsBroken = broken;
    std::size_t column = 0, end = columns.FirstBar(1);
    const auto finish = [&] {
        if (!start) return;
        Seen inOrder[] = {*start, *lowest, *highest, *last};
        std::sort(std::begin(inOrder), std::end(inOrder), [](const Seen& a, const Seen& b) { return a.Bar < b.Bar; });
        for (std::size_t k = 0; k < std::size(inOrder); ++k) {
            // One bar can be several of the four: a column of one bar gives one point.
            if (k > 0 && inOrder[k].Bar == inOrder[k - 1].Bar) continue;
            points.push_back({column, inOrder[k].Value, k == 0 && startsBroken});
        }
    };
    ForEachValue(line, columns.Bars(), [&](std::size_t i, std::optional<double> value) {
        while (i >= end) {  // the bar starts the next column
            finish();
            ++column;
            end = columns.FirstBar(column + 1);
            start = lowest = highest = last = std::nullopt;
            startsBroken = broken;
        }
        if (!value || !std::isfinite(*value)) {
            // A gap between two values of a column is bridged; one at either end of the column
            // breaks the line before the next point.
            broken = true;
            return;
        }
        const Seen seen{i, *value};
        if (!start) start = seen, startsBroken = broken;
        if (!lowest || seen.Value < lowest->Value) lowest = seen;
        if (!highest || seen.Value > highest->Value) highest = seen;
        last = seen;
        broken = false;
    });
    // The loop only finishes a column when the next begins, so the last is left.
    finish();
    return points;
}

}  // namespace wvad
