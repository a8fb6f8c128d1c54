// The plots of one evaluated file as CSV: the input's time, then one column
// per plot in the order the module first plotted them.
#pragma once

#include <string>

#include "input/csv_bars.h"
#include "sysfuncs/host_record.h"

std::string PlotCsv(const BarFile& file, const HostRecord& record);
