// A chart of one evaluated file as SVG: the price bars above, the module's
// plots below, on one time axis.
#pragma once

#include <string>

#include "input/csv_bars.h"
#include "sysfuncs/host_record.h"

std::string SvgChart(const BarFile& file, const HostRecord& record, const std::string& title);
