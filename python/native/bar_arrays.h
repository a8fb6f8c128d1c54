// Price columns handed over by Python, read in place, as the host's bars.
#pragma once

#include <cstddef>

#include "platform/feed/feed.h"
#include "platform/sysfuncs/host_bar.h"

namespace wvad {

struct PriceColumns {
    const double* Open = nullptr;
    const double* High = nullptr;
    const double* Low = nullptr;
    const double* Close = nullptr;
    const double* Volume = nullptr;
    std::size_t Count = 0;
};

HostBar PriceBar(double open, double high, double low, double close, double volume);

// The columns as the feed's bars, each made when the feed reads it. The bars
// carry no time (the module reads none) and no open interest.
class ColumnBars final : public BarSource {
public:
    explicit ColumnBars(const PriceColumns& columns) : columns_(columns) {}
    std::size_t Count() const override { return columns_.Count; }
    HostBar At(std::size_t i) const override {
        return PriceBar(columns_.Open[i], columns_.High[i], columns_.Low[i], columns_.Close[i], columns_.Volume[i]);
    }

private:
    PriceColumns columns_;
};

}  // namespace wvad
