// The chart page's own style and script, page/page.css and the script joined
// from page/chart/ at build time (page/embed_page.cmake). The script reads the bars
// from the JSON block "wvad-bars" and draws them with the embedded library:
// candles, volume and the module's plots in three panes on one time axis,
// and a legend that follows the crosshair. `window.wvadPage` holds the chart
// and the data for scripts and tests.
#pragma once

#include <string_view>

namespace wvad {

extern const std::string_view kPageStyle;
extern const std::string_view kPageScript;

}  // namespace wvad
