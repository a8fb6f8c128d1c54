/*
 * Builds single bars and a seeded daily series. Each day's open starts from the previous close,
 * and its volume from the previous volume. All draws come from one generator, so adding, dropping
 * or reordering one changes the bars that follow.
 */
#include "testing/bars.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace wvad {

HostBar MakeBar(double open, double high, double low, double close, double volume, std::int64_t time) {
    HostBar bar;
    bar.Time = time;
    bar.Open = open;
    bar.High = high;
    bar.Low = low;
    bar.Close = close;
    bar.Volume = volume;
    return bar;
}

std::vector<HostBar> DailyBars(std::size_t count, std::uint32_t seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> move(0.0003, 0.015);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<HostBar> bars;
    bars.reserve(count);
    double close = 100.0;
    double volume = 2.0e6;
    const std::int64_t firstDay = 1262304000;  // 2010-01-01
    for (std::size_t i = 0; i < count; ++i) {
        // The overnight move is a quarter of a daily one: a close of 100 and a draw of 0.02 open
        // at 100.5.
        const double open = std::round(close * (1.0 + move(random) / 4.0) * 100.0) / 100.0;
        close = std::round(open * (1.0 + move(random)) * 100.0) / 100.0;
        double high = std::max(open, close) * (1.0 + std::abs(move(random)) / 2.0);
        double low = std::min(open, close) * (1.0 - std::abs(move(random)) / 2.0);
        high = std::round(high * 100.0) / 100.0;
        low = std::round(low * 100.0) / 100.0;
        // The factor lies between about 0.86 and 1.16 a day, so busy and quiet spells last.
        volume = std::clamp(volume * std::exp(0.3 * (unit(random) - 0.5)), 2.0e5, 2.0e7);
        double shares = std::round(volume);
        const double kind = unit(random);
        if (kind < 0.02) {  // a halted day: one price, no trades
            // Changing `close` too makes the next day start from the halted price. `volume` is
            // left alone, so trading resumes at its earlier level.
            high = low = close = open;
            shares = 0.0;
        } else if (kind < 0.04) {
            shares = 0.0;
        }
        bars.push_back(MakeBar(open, high, low, close, shares, firstDay + 86400 * static_cast<std::int64_t>(i)));
    }
    return bars;
}

}  // namespace wvad
