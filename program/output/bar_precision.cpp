#include "program/output/bar_precision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

namespace wvad {

double DecimalScale(int decimals) {
    static constexpr double kScales[kMaxShownDecimals + 1] = {1,   1e1, 1e2, 1e3, 1e4, 1e5,
                                                              1e6, 1e7, 1e8, 1e9, 1e10};
    return kScales[std::clamp(decimals, 0, kMaxShownDecimals)];
}

namespace {

// Whether `value` is a whole number of 10^-decimals, within the rounding a
// decimal text picks up on its way through arithmetic.
// `ulp`: the value's unit in the last place.
bool Fits(double value, double ulp, int decimals) {
    const double scale = DecimalScale(decimals);
    const double scaled = value * scale;
    if (!(std::abs(scaled) < 9e15)) return false;
    const double nearest = std::round(scaled) / scale;
    return std::abs(value - nearest) <= std::max(1e-9 / scale, 4 * ulp);
}

int DecimalsOf(double value) {
    const double ulp = std::nextafter(std::abs(value), INFINITY) - std::abs(value);
    for (int d = 0; d < kMaxShownDecimals; ++d)
        if (Fits(value, ulp, d)) return d;
    return kMaxShownDecimals;
}

}  // namespace

void DecimalCount::Add(double value) {
    if (!std::isfinite(value)) return;
    // Prices repeat from bar to bar: each seen lately is worked out once.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (seen_.empty()) seen_.resize(kSeen);
    Seen& seen = seen_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kSeenBits)];
    if (!seen.Held || seen.Bits != bits) seen = {bits, DecimalsOf(value), true};
    ++counts_[static_cast<std::size_t>(seen.Decimals)];
    ++total_;
}

int DecimalCount::Usual() const {
    // Nearly every value: 99 in 100, so that a few odd prints are rounded on
    // the axis (the page shows them exactly on request).
    std::size_t covered = 0;
    for (int d = 0; d <= kMaxShownDecimals; ++d) {
        covered += counts_[static_cast<std::size_t>(d)];
        if (covered * 100 >= total_ * 99) return d;
    }
    return kMaxShownDecimals;
}

int UsualDecimals(std::span<const double> values) {
    DecimalCount count;
    for (const double value : values) count.Add(value);
    return count.Usual();
}

int PriceDecimals(const BarView& bars) {
    DecimalCount count;
    ForEachBar(bars, [&](const Bar& bar) {
        for (const double price : {bar.Open, bar.High, bar.Low, bar.Close}) count.Add(price);
    });
    return count.Usual();
}

int PriceDecimals(std::span<const Bar> bars) { return PriceDecimals(BarSpanView(bars)); }

int VolumeDecimals(const BarView& bars) {
    DecimalCount count;
    ForEachBar(bars, [&](const Bar& bar) { count.Add(bar.Volume); });
    return count.Usual();
}

namespace {

template <typename TimeAt>
std::int64_t UsualStep(std::size_t size, TimeAt timeAt) {
    std::map<std::int64_t, std::size_t> counts;
    for (std::size_t i = 1; i < size; ++i) {
        const std::int64_t before = timeAt(i - 1), time = timeAt(i);
        if (time > before) ++counts[time - before];
    }
    std::int64_t best = 0;
    std::size_t most = 0;
    for (const auto& [step, count] : counts)
        if (count > most) best = step, most = count;  // the smaller step on a tie
    return best;
}

}  // namespace

std::int64_t UsualInterval(const std::vector<std::int64_t>& times) {
    return UsualStep(times.size(), [&](std::size_t i) { return times[i]; });
}

std::int64_t UsualInterval(const BarView& bars) {
    return UsualStep(bars.size(), [&](std::size_t i) { return bars[i].Time; });
}

std::string IntervalName(std::int64_t seconds) {
    if (seconds <= 0) return "";
    if (seconds % 604800 == 0) return std::to_string(seconds / 604800) + "W";
    if (seconds % 86400 == 0) return std::to_string(seconds / 86400) + "D";
    if (seconds % 3600 == 0) return std::to_string(seconds / 3600) + "h";
    if (seconds % 60 == 0) return std::to_string(seconds / 60) + "m";
    return std::to_string(seconds) + "s";
}

}  // namespace wvad
