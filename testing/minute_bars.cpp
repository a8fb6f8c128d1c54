/*
 * Builds the seeded one-minute series in a single pass. The walk runs on the logarithm of the
 * price, and each bar takes its close from it and its open from the bar before. One generator
 * serves all draws, so their order is part of the series.
 */
#include "testing/bars.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace wvad {

namespace {

double Cents(double price) { return std::round(price * 100.0) / 100.0; }

}  // namespace

// The log price reverts slowly towards 100 so that it neither vanishes nor
// explodes; volume clusters; now and then a minute without trades.
std::vector<HostBar> MinuteBars(std::size_t count, std::uint32_t seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> move(0.0, 0.0015);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<HostBar> bars;
    bars.reserve(count);
    const double home = std::log(100.0);
    double logPrice = home;
    double close = 100.0;
    double volume = 5000.0;
    const std::int64_t first = 1262597400;  // 2010-01-04 09:30 UTC
    for (std::size_t i = 0; i < count; ++i) {
        const double open = close;
        // The pull is 0.0005 of the distance: at a price of 110 it is about -0.00005, far below a
        // typical random step, and shows only over many bars.
        logPrice += 0.0005 * (home - logPrice) + move(random);
        // Only the close is rounded; `logPrice` keeps full precision, so rounding does not build
        // up.
        close = Cents(std::exp(logPrice));
        const double high = Cents(std::max(open, close) * (1.0 + std::abs(move(random)) / 2.0));
        const double low = Cents(std::min(open, close) * (1.0 - std::abs(move(random)) / 2.0));
        volume = std::clamp(volume * std::exp(0.3 * (unit(random) - 0.5)), 100.0, 500000.0);
        // Zeroes this bar's shares only; prices still move and `volume` carries on.
        const double shares = unit(random) < 0.01 ? 0.0 : std::round(volume);
        HostBar bar;
        bar.Time = first + 60 * static_cast<std::int64_t>(i);
        bar.Open = open;
        bar.High = high;
        bar.Low = low;
        bar.Close = close;
        bar.Volume = shares;
        bars.push_back(bar);
    }
    return bars;
}

}  // namespace wvad
