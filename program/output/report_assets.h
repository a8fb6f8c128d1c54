// The market report's own style and script, page/report.css and
// page/report.js, built into the program (page/embed_report.cmake). The
// script sorts the table by the column whose heading is pressed and filters
// its rows; `window.wvadReport` holds the rows and the sort for tests.
#pragma once

#include <string_view>

namespace wvad {

extern const std::string_view kReportStyle;
extern const std::string_view kReportScript;

}  // namespace wvad
