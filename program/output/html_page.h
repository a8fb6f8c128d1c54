// The chart page of one evaluated file: a single HTML file, opened from disk
// with no network, holding the charting library, the bars and the plots.
#pragma once

#include <string>

#include "program/input/csv_bars.h"
#include "program/output/page_data.h"
#include "program/output/page_library.h"
#include "platform/record/host_record.h"
#include "program/output/plot_table.h"

namespace wvad {

// What the page is called: the file as the run names it, and the lengths
// the plots were evaluated with; and, for a page of a run's market report,
// the report's address from the page ("index.html", "../index.html").
struct PageNaming {
    std::string Name;
    PageLengths Lengths;
    std::string ReportLink;  // empty: the page stands alone, with no link back
    std::string FileName = {};  // its own name, without the folders; empty: taken from Name
};

// The page's title: the file's own name and its interval first, so that tabs
// tell files apart ("bars.csv 1m · WVAD 24, 6"); names come escaped as every
// message shows them, and what is still not text becomes U+FFFD, as in the
// SVG chart.
std::string PageTitle(const BarFile& file, const PageNaming& naming);

std::string HtmlPage(const BarFile& file, const PlotTable& plots, const PageNaming& naming,
                     const PageLibrary& library);
inline std::string HtmlPage(const BarFile& file, const HostRecord& record, const PageNaming& naming,
                            const PageLibrary& library) {
    return HtmlPage(file, PlotsOf(record), naming, library);
}

}  // namespace wvad
