// The market report: one offline HTML page, a table of every file of a run
// (name, last time, last close, change, WVAD, its average, a recent
// crossing, a sparkline), each row linking to the file's chart page. Its
// script sorts by any column and filters (page/report.js); nothing is
// fetched, as its Content-Security-Policy also says.
#pragma once

#include <string>
#include <vector>

#include "program/output/report_row.h"

namespace wvad {

struct ReportHeading {
    std::string Lengths;    // "default lengths 24, 6", "SumLength 10, AvgLength 3"
    int CrossedWithin = 5;  // the bars the Cross column looks back
};

std::string MarketReport(const std::vector<ReportRow>& rows, const ReportHeading& heading);

// The shown text of a plot's value: four significant digits, the integer
// digits all kept, in thousands ("-851.5", "47,294").
std::string PlotValueText(double value);

}  // namespace wvad
