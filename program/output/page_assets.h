// The chart page's own style and script, page/page.css and page/page.js,
// built into the program (page/embed_page.cmake). The script reads the bars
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
