// The parts of the chart drawn as SVG: a pane's value grid, the candles, the
// volume bars, the plot lines, the time axis and the last-value tags.
#pragma once

#include <string>
#include <vector>

#include "program/output/bar_columns.h"
#include "program/output/time_ticks.h"
#include "program/output/value_axis.h"

namespace wvad {

struct Pane {
    std::string Title;  // written up the left side
    double Top, Bottom;
    ValueAxis Axis;
    // Inside the pane, or just beyond it for a value the axis does not reach.
    double Y(double value) const;
};

struct ChartArea {
    double Left, Right;  // of the plotted width; labels go outside it
    BarColumns Columns;
};

void DrawValueGrid(std::string& svg, const Pane& pane, const ChartArea& area);
void DrawTimeGrid(std::string& svg, const std::vector<TimeTick>& ticks, const std::vector<const Pane*>& panes,
                  const ChartArea& area);
// Shades, across the panes, the columns of bars `from` to `to` - 1 that the
// shading of the bars before `from` has not covered.
void DrawWarmUp(std::string& svg, std::size_t from, std::size_t to, const char* cls,
                const std::vector<const Pane*>& panes, const ChartArea& area);
void DrawCandles(std::string& svg, const std::vector<Candle>& candles, const Pane& pane, const ChartArea& area);
void DrawVolume(std::string& svg, const std::vector<Candle>& candles, const Pane& pane, const ChartArea& area);
void DrawLine(std::string& svg, const std::vector<LinePoint>& points, const std::string& attributes, const Pane& pane,
              const ChartArea& area);
void DrawFrame(std::string& svg, const Pane& pane, const ChartArea& area);

// A value written at the right edge, level with where its line ends.
struct EdgeTag {
    double Value;
    std::string Colour;
    std::string Label = {};  // as written; empty: the value in the axis's style
};
// What a tag shows.
std::string EdgeTagText(const EdgeTag& tag, const ValueAxis& axis);
// Kept in the pane and apart from each other, in the order of their values;
// a value that is not finite (a column's volume summed past the largest
// double) has no place and gets no tag.
void DrawEdgeTags(std::string& svg, std::vector<EdgeTag> tags, const Pane& pane, const ChartArea& area);

// Characters of the widest value label of a pane's axis.
std::size_t WidestTickLabel(const ValueAxis& axis);

}  // namespace wvad
