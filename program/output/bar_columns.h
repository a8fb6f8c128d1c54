// Bars placed across a chart's width: one slot each while they fit, else
// one column per pixel, each holding a run of consecutive bars, so that what
// is drawn does not grow with the number of bars.
#pragma once

#include <cstddef>
#include <vector>

#include "program/output/bar_view.h"
#include "program/output/plot_table.h"

namespace wvad {

class BarColumns {
public:
    BarColumns(std::size_t bars, double left, double width);

    std::size_t Count() const { return count_; }
    double Width() const { return width_ / static_cast<double>(count_); }  // of one column
    double Left(std::size_t column) const { return left_ + static_cast<double>(column) * Width(); }
    double Center(std::size_t column) const { return Left(column) + Width() / 2; }
    // Column c holds the bars FirstBar(c) to FirstBar(c + 1) - 1.
    std::size_t FirstBar(std::size_t column) const;
    std::size_t ColumnOf(std::size_t bar) const;
    std::size_t Bars() const { return bars_; }

private:
    std::size_t bars_, count_;
    double left_, width_;
};

// The bars of a column as one bar: the first's open, the last's close, the
// extremes of high and low, the sum of the volumes.
struct Candle {
    double Open, High, Low, Close, Volume;
};
std::vector<Candle> ColumnCandles(const BarView& bars, const BarColumns& columns);

// A point of a plot line; a line drawn through a column's first, lowest,
// highest and last values, in bar order, covers the pixels the whole line
// would, so no spike is lost.
struct LinePoint {
    std::size_t Column;
    double Value;
    bool StartsSegment;  // the line breaks before it: no value, or none finite
};
std::vector<LinePoint> ColumnLine(const PlotSeries& line, const BarColumns& columns);

}  // namespace wvad
