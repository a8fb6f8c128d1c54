// A chart of one evaluated file as SVG: the price bars above, the volume
// between, the module's plots below, on one time axis. Its size does not
// grow with the bars: beyond one bar per pixel column, a column's bars are
// drawn as one.
#pragma once

#include <string>

#include "program/output/evaluated.h"

namespace wvad {

// The warm-up is shaded (WarmUpOf): WVAD's first `Plots.MaxLookback` bars,
// where the module's deepest read reached before the first bar, in every
// pane, and the average's bars that still take one of them in, lighter, in
// the plots' pane. Times are UTC, as the axis says. The right edge shows the
// last bar's own close (at the file's usual decimals) and volume.
// With `threads` above 1, the plots' lines are placed on that many threads
// in all; the same bytes as on one.
std::string SvgChart(const Evaluated& evaluated, const std::string& title, int threads = 1);

}  // namespace wvad
