#include "bar_arrays.h"

HostBar PriceBar(double open, double high, double low, double close, double volume) {
    HostBar bar;
    bar.Open = open;
    bar.High = high;
    bar.Low = low;
    bar.Close = close;
    bar.Volume = volume;
    return bar;
}

std::vector<HostBar> BarsFromColumns(const PriceColumns& columns) {
    std::vector<HostBar> bars;
    bars.reserve(columns.Count);
    for (std::size_t i = 0; i < columns.Count; ++i)
        bars.push_back(PriceBar(columns.Open[i], columns.High[i], columns.Low[i], columns.Close[i], columns.Volume[i]));
    return bars;
}
