// A chart of one evaluated file as SVG: the price bars above, the volume
// between, the module's plots below, on one time axis. Its size does not
// grow with the bars: beyond one bar per pixel column, a column's bars are
// drawn as one.
#pragma once

#include <string>

#include "program/input/csv_bars.h"
#include "platform/record/host_record.h"
#include "program/output/plot_table.h"

namespace wvad {

// The warm-up is shaded (WarmUpOf): WVAD's first `plots.MaxLookback` bars,
// where the module's deepest read reached before the first bar, in every
// pane, and the average's bars that still take one of them in, lighter, in
// the plots' pane. Times are UTC, as the axis says. The right edge shows the
// last bar's own close (at the file's usual decimals) and volume.
std::string SvgChart(const BarFile& file, const PlotTable& plots, const std::string& title);
inline std::string SvgChart(const BarFile& file, const HostRecord& record, const std::string& title) {
    return SvgChart(file, PlotsOf(record), title);
}

}  // namespace wvad
