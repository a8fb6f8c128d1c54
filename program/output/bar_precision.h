// What a bar file's numbers say about themselves: the decimals its prices and
// volumes are usually written with, and the interval between its bars. The
// chart page shows them at that precision and names the interval.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "program/output/bar_view.h"

namespace wvad {

inline constexpr int kMaxShownDecimals = 10;

// 10^decimals for 0 to kMaxShownDecimals, exact: no library's pow to differ
// from another's between builds.
double DecimalScale(int decimals);

// The fewest decimals (0 to kMaxShownDecimals) that nearly every finite value
// needs, float noise aside: 169.82000000000002 counts as two decimals, and
// one price of three decimals among thousands of two does not set the scale.
int UsualDecimals(std::span<const double> values);

// The same, counted a value at a time.
class DecimalCount {
public:
    void Add(double value);
    int Usual() const;

private:
    struct Seen {
        std::uint64_t Bits = 0;
        int Decimals = 0;
        bool Held = false;
    };
    std::array<std::size_t, kMaxShownDecimals + 1> counts_{};
    std::size_t total_ = 0;
    static constexpr int kSeenBits = 12;
    static constexpr std::size_t kSeen = std::size_t{1} << kSeenBits;
    std::vector<Seen> seen_;  // by a hash of the value's bits
};

// UsualDecimals of the bars' open, high, low and close: the decimals the
// page, the SVG chart and the report show the file's prices with.
int PriceDecimals(const BarView& bars);
int PriceDecimals(std::span<const Bar> bars);
// UsualDecimals of the bars' volumes.
int VolumeDecimals(const BarView& bars);

// The most common step between consecutive bar times (Unix seconds), 0 for
// fewer than two bars.
std::int64_t UsualInterval(const std::vector<std::int64_t>& times);
std::int64_t UsualInterval(const BarView& bars);

// "1m", "5m", "1h", "4h", "1D", "1W", "30s": how traders name an interval.
std::string IntervalName(std::int64_t seconds);

}  // namespace wvad
