// The chart page of one evaluated file: a single HTML file, opened from disk
// with no network, holding the charting library, the bars and the plots.
#pragma once

#include <string>

#include "program/input/csv_bars.h"
#include "program/output/page_library.h"
#include "platform/record/host_record.h"
#include "program/output/plot_table.h"

namespace wvad {

std::string HtmlPage(const BarFile& file, const PlotTable& plots, const std::string& title,
                     const PageLibrary& library);
inline std::string HtmlPage(const BarFile& file, const HostRecord& record, const std::string& title,
                            const PageLibrary& library) {
    return HtmlPage(file, PlotsOf(record), title, library);
}

}  // namespace wvad
