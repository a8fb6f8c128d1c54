// The chart page of one evaluated file: a single HTML file, opened from disk
// with no network, holding the charting library, the bars and the plots.
#pragma once

#include <string>

#include "program/output/evaluated.h"
#include "program/output/page_data.h"
#include "program/output/page_library.h"

namespace wvad {

// What the page is called: the file as the run names it, and the lengths
// the plots were evaluated with; and, for a page of a run's market report,
// the report's address from the page ("index.html", "../index.html").
struct PageNaming {
    std::string Name;
    PageLengths Lengths;
    std::string ReportLink;  // empty: the page stands alone, with no link back
    std::string FileName = {};  // its own name, without the folders; empty: taken from Name
    bool KernelGivesPlots = false;  // the page's kernel gives the line and its average to the bit (see PageData)
};

// The page's title: the file's own name and its interval first, so that tabs
// tell files apart ("bars.csv 1m · WVAD 24, 6"); names come escaped as every
// message shows them, and what is still not text becomes U+FFFD, as in the
// SVG chart.
std::string PageTitle(const BarView& bars, const PageNaming& naming);

std::string HtmlPage(const Evaluated& evaluated, const PageNaming& naming, const PageLibrary& library);

}  // namespace wvad
