#include "python/native/bar_arrays.h"

HostBar PriceBar(double open, double high, double low, double close, double volume) {
    HostBar bar;
    bar.Open = open;
    bar.High = high;
    bar.Low = low;
    bar.Close = close;
    bar.Volume = volume;
    return bar;
}

void AppendColumns(const PriceColumns& columns, HostRecord& record) {
    record.ReserveBars(static_cast<std::size_t>(record.BarCount()) + columns.Count);
    for (std::size_t i = 0; i < columns.Count; ++i)
        record.AppendBar(PriceBar(columns.Open[i], columns.High[i], columns.Low[i], columns.Close[i], columns.Volume[i]));
}
