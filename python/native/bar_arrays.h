// Price columns handed over by Python, read in place, as the host's bars.
#pragma once

#include <cstddef>

#include "platform/sysfuncs/host_bar.h"
#include "platform/record/host_record.h"

struct PriceColumns {
    const double* Open = nullptr;
    const double* High = nullptr;
    const double* Low = nullptr;
    const double* Close = nullptr;
    const double* Volume = nullptr;
    std::size_t Count = 0;
};

// The bars carry no time (the module reads none) and no open interest.
void AppendColumns(const PriceColumns& columns, HostRecord& record);

HostBar PriceBar(double open, double high, double low, double close, double volume);
