#include "program/output/price_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "program/output/number_text.h"
#include "program/output/value_axis.h"

namespace wvad {

namespace {

constexpr int kMostDecimals = 12;

// Decimals in the shortest text of `value`, 1.5e-7 counting 8.
int DecimalsOf(double value) {
    char text[kMaxNumberText];
    const std::string_view written(text, static_cast<std::size_t>(WriteShortest(text, value) - text));
    const auto e = written.find('e');
    const std::string_view mantissa = written.substr(0, e);
    const auto point = mantissa.find('.');
    int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    if (e != std::string_view::npos) {
        int exponent = 0;
        std::from_chars(written.data() + e + 1 + (written[e + 1] == '+' ? 1 : 0), written.data() + written.size(),
                        exponent);
        decimals -= exponent;
    }
    return std::clamp(decimals, 0, kMostDecimals);
}

}  // namespace

int UsualDecimals(const std::vector<HostBar>& bars) {
    std::array<std::size_t, kMostDecimals + 1> counts{};
    for (const HostBar& bar : bars)
        for (const double price : {bar.Open, bar.High, bar.Low, bar.Close})
            if (std::isfinite(price)) ++counts[static_cast<std::size_t>(DecimalsOf(price))];
    int usual = 0;
    for (int decimals = 1; decimals <= kMostDecimals; ++decimals)
        if (counts[static_cast<std::size_t>(decimals)] >= counts[static_cast<std::size_t>(usual)] &&
            counts[static_cast<std::size_t>(decimals)] > 0)
            usual = decimals;
    return usual;
}

std::string PriceText(double value, int decimals) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        std::string text;
        AppendShortest(text, value);
        return text;
    }
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                   std::clamp(decimals, 0, kMostDecimals)).ptr;
    std::string written(text, end);
    if (written.find_first_not_of("-0.") == std::string::npos && written[0] == '-') written.erase(0, 1);  // no "-0.00"
    return WithThousands(std::move(written));
}

std::string GroupedText(double value) {
    std::string text;
    AppendShortest(text, value);
    if (!std::isfinite(value) || text.find('e') != std::string::npos) return text;
    return WithThousands(std::move(text));
}

}  // namespace wvad
