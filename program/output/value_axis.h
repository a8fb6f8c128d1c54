// A value axis: round numbers to label a pane's vertical scale, for any
// finite range of values, however wide, narrow or far from zero.
#pragma once

#include <string>
#include <vector>

namespace wvad {

struct AxisTick {
    double Value;       // what Label reads as, without its thousands separators
    std::string Label;  // "12,500", "0.25", "1.015e17"
};

class ValueAxis {
public:
    // `low` > `high` (nothing finite to draw) gives the axis 0 to 1. With
    // `fromZero` the axis starts at 0 (volume) and pads only the top. About
    // `wantedSteps` steps between the labels.
    ValueAxis(double low, double high, bool fromZero = false, int wantedSteps = 5);

    double Low() const { return low_; }
    double High() const { return high_; }
    // 0 at Low, 1 at High, finite for every finite value.
    double Fraction(double value) const;
    const std::vector<AxisTick>& Ticks() const { return ticks_; }
    // `value` in the labels' style, to about four significant digits but no
    // coarser than the labels (the last value of a line at the right edge).
    std::string ValueLabel(double value) const;

private:
    double low_ = 0, high_ = 1;
    int decimals_ = 0;
    bool scientific_ = false;
    std::vector<AxisTick> ticks_;
};

// "1234567.5" as "1,234,567.5": separators in the integer digits only.
std::string WithThousands(std::string text);

}  // namespace wvad
