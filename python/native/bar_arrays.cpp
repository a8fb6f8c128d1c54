/*
 * Sets the five price fields and leaves the others as HostBar's default initialization makes them.
 */
#include "python/native/bar_arrays.h"

namespace wvad {

HostBar PriceBar(double open, double high, double low, double close, double volume) {
    HostBar bar;
    bar.Open = open;
    bar.High = high;
    bar.Low = low;
    bar.Close = close;
    bar.Volume = volume;
    return bar;
}

}  // namespace wvad
