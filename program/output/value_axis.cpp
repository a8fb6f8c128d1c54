#include "program/output/value_axis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace wvad {

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
// Below this the values are drawn as zeros: no price or volume is this small.
constexpr double kSmallest = 1e-200;
// A range narrower than this part of its magnitude is widened to it, so a
// step stays thousands of doubles wide and every label differs.
constexpr double kNarrowest = 1e-12;

double Clamped(double value) { return std::clamp(value, -kLargest, kLargest); }

// A step of Mantissa x 10^Exponent, Mantissa one of 1, 2, 25 (2.5), 5.
struct Step {
    std::int64_t Mantissa;
    int Exponent;
};

Step NiceStep(double raw) {
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    const double power = std::pow(10.0, exponent);
    if (raw <= power) return {1, exponent};
    if (raw <= 2 * power) return {2, exponent};
    if (raw <= 2.5 * power) return {25, exponent - 1};
    if (raw <= 5 * power) return {5, exponent};
    return {1, exponent + 1};
}

std::string Digits(std::int64_t value) {
    char text[24];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

double Parse(const std::string& text) {
    double value = std::numeric_limits<double>::infinity();
    std::string plain;
    for (const char c : text)
        if (c != ',') plain += c;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size()) return std::numeric_limits<double>::infinity();
    return value;
}

// n x 10^exponent in fixed notation with `decimals` decimals (at least
// -exponent), without separators.
std::string FixedText(std::int64_t n, int exponent, int decimals) {
    if (n == 0) return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
    std::string digits = Digits(n < 0 ? -n : n);
    if (exponent >= 0) {
        digits.append(static_cast<std::size_t>(exponent), '0');
        if (decimals > 0) digits += '.' + std::string(static_cast<std::size_t>(decimals), '0');
    } else {
        const auto shift = static_cast<std::size_t>(-exponent);
        if (digits.size() <= shift) digits.insert(0, shift - digits.size() + 1, '0');
        digits.insert(digits.size() - shift, ".");
        digits.append(static_cast<std::size_t>(decimals + exponent), '0');
    }
    return (n < 0 ? "-" : "") + digits;
}

// n x 10^exponent as "1.015e17": the mantissa's digits without trailing zeros.
std::string ScientificText(std::int64_t n, int exponent) {
    if (n == 0) return "0";
    std::string digits = Digits(n < 0 ? -n : n);
    const int power = exponent + static_cast<int>(digits.size()) - 1;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string text = n < 0 ? "-" : "";
    text += digits[0];
    if (digits.size() > 1) text += '.' + digits.substr(1);
    return text + 'e' + Digits(power);
}

// "1.5e+17" as "1.5e17", "2e-05" as "2e-5", like the tick labels.
std::string ShortExponent(std::string text) {
    const auto e = text.find('e');
    if (e == std::string::npos) return text;
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, exponent.find_first_not_of("+-0"));
    return text.substr(0, e + 1) + (negative ? "-" : "") + (exponent.empty() ? "0" : exponent);
}

}  // namespace

std::string WithThousands(std::string text) {
    const std::size_t begin = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t end = std::min(text.find_first_of(".e"), text.size());
    for (std::size_t at = end; at > begin + 3; at -= 3) text.insert(at - 3, ",");
    return text;
}

ValueAxis::ValueAxis(double low, double high, bool fromZero, int wantedSteps) {
    if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high)) low = high = 0;
    if (fromZero) low = std::min(low, 0.0), high = std::max(high, 0.0);
    const double magnitude = std::max(std::abs(low), std::abs(high));
    if (magnitude < kSmallest) low = high = 0;
    // Halves throughout: high - low itself overflows for -1e308 to 1e308.
    double half = high / 2 - low / 2;
    const double least = magnitude < kSmallest ? 1 : half == 0 ? magnitude * 0.01 : magnitude * kNarrowest;
    if (half < least) {
        const double middle = low / 2 + high / 2;
        low = Clamped(middle - least), high = Clamped(middle + least);
        if (fromZero) low = std::max(low, 0.0);
        half = high / 2 - low / 2;
    }
    const double pad = half * 0.1;
    // Padding stops at zero: prices and volumes are not negative.
    if (!fromZero) low = low >= 0 ? std::max(0.0, low - pad) : Clamped(low - pad);
    high = Clamped(high + pad);

    Step step = NiceStep((high / 2 - low / 2) * (2.0 / std::max(1, wantedSteps)));
    double stepValue = Parse(Digits(step.Mantissa) + "e" + Digits(step.Exponent));
    if (!std::isfinite(stepValue)) step = {1, 308}, stepValue = 1e308;  // 2e308 is past the largest double
    // At most about 5e13 by the narrowest range: k and k x Mantissa fit.
    const auto first = static_cast<std::int64_t>(std::floor(low / stepValue));
    const auto last = static_cast<std::int64_t>(std::ceil(high / stepValue));

    decimals_ = std::max(0, -step.Exponent);
    const std::int64_t widest = std::max(std::abs(first), std::abs(last)) * step.Mantissa;
    const auto widestDigits = static_cast<int>(Digits(widest).size());
    const int wholeDigits = std::max(1, widestDigits + step.Exponent);
    // Fixed while a person can still count the digits.
    scientific_ = wholeDigits > 15 || decimals_ > 8 || wholeDigits + decimals_ > 17;

    for (std::int64_t k = first; k <= last; ++k) {
        const std::int64_t n = k * step.Mantissa;
        const std::string text = scientific_ ? ScientificText(n, step.Exponent)
                                             : WithThousands(FixedText(n, step.Exponent, decimals_));
        const double value = Parse(text);
        if (std::isfinite(value)) ticks_.push_back({value, text});
    }
    low_ = low, high_ = high;
    if (!ticks_.empty() && ticks_.front().Value <= low) low_ = ticks_.front().Value;
    if (!ticks_.empty() && ticks_.back().Value >= high) high_ = ticks_.back().Value;
}

double ValueAxis::Fraction(double value) const { return (value / 2 - low_ / 2) / (high_ / 2 - low_ / 2); }

std::string ValueAxis::ValueLabel(double value) const {
    char text[400];
    if (!std::isfinite(value)) return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
    if (scientific_)
        return ShortExponent(
            std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 5).ptr));
    const int magnitude = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::abs(value))));
    const int decimals = value == 0 ? decimals_ : std::clamp(3 - magnitude, decimals_, std::max(decimals_, 17));
    std::string fixed(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
    // Trailing zeros say nothing beyond the labels' own decimals: 10, not 10.00.
    const std::size_t point = fixed.find('.');
    if (point != std::string::npos) {
        const std::size_t keep = decimals_ > 0 ? point + 1 + static_cast<std::size_t>(decimals_) : point;
        std::size_t end = fixed.size();
        while (end > keep && (fixed[end - 1] == '0' || end - 1 == point)) --end;
        fixed.resize(end);
    }
    if (fixed.find_first_not_of("-0.") == std::string::npos) fixed.erase(0, fixed[0] == '-' ? 1 : 0);
    return WithThousands(fixed);
}

}  // namespace wvad
