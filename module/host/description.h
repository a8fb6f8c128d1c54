// The indicator described once, for whoever hosts it or shows its values:
// its inputs, its parameters with their defaults and bounds, its plots with
// their roles, and how long its warm-up lasts. The module itself is the
// definition and reads none of this (its defaults are the contract's); a
// test holds what the module's record shows against this table. The bounds
// and the page's cap are the platform's side's, never the module's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "module/host/contract.h"

namespace wvad::indicator {

// The bar fields the indicator reads, in the order its arrays take them.
enum class Input { Open, High, Low, Close, Volume };
inline constexpr std::array kInputs{Input::Open, Input::High, Input::Low, Input::Close, Input::Volume};

struct Parameter {
    std::string_view Name;     // as the host's parameter dialog names it
    std::string_view Option;   // the program's option, after "--"
    std::string_view Keyword;  // the Python keyword
    double Default;
    // What the platform's side takes: a longer window would make every bar's
    // warm-up read that many bars. The module itself takes any double.
    double Least;
    double Most;
    // The longest whole length the chart page evaluates again in the browser.
    double PageMost;
};

// In the record's order. Given fewer values than parameters, the host sets
// the first ones and the rest keep their defaults: one value is SumLength.
inline constexpr std::array kParameters{
    Parameter{"SumLength", "sum", "sum_length", kDefaultSumLength, 1, 10'000'000, 10'000},
    Parameter{"AvgLength", "avg", "avg_length", kDefaultAvgLength, 1, 10'000'000, 10'000},
};
inline constexpr std::size_t kSumLength = 0;
inline constexpr std::size_t kAvgLength = 1;

enum class Role {
    Line,      // WVAD itself
    Average,   // its moving average
    ZeroLine,  // the constant 0
};

struct Output {
    std::string_view PlotName;     // the bytes the module plots under (the zero line's are GBK)
    std::string_view DisplayName;  // UTF-8, as the outputs show it
    Role Plays;
};

// In the order the module plots them each bar.
inline constexpr std::array kOutputs{
    Output{"WVAD", "WVAD", Role::Line},
    Output{"WVAD Avg", "WVAD Avg", Role::Average},
    Output{"\xC1\xE3\xCF\xDF", "\xE9\x9B\xB6\xE7\xBA\xBF", Role::ZeroLine},
};

constexpr const Output& OutputOf(Role role) {
    for (const Output& output : kOutputs)
        if (output.Plays == role) return output;
    return kOutputs[0];  // every role is in the table; a test holds it
}

// The warm-up. A sum over `length` bars reads the bars from its own back to
// (length - 1) + 0.5 bars ago, truncated toward zero; on the first bars those
// reads reach before bar 0 and give bar 0's value. The first bar's reads
// reach furthest, by the longer window: that is the record's MaxLookback,
// the bars of WVAD that lean on bar 0. The average's first values take in
// one of those bars until its own window has passed them.
constexpr std::int64_t BarsReadBack(double length) {
    const double last = (length - 1.0) + 0.5;
    if (!(last >= 0)) return 0;  // NaN too: nothing before the bar itself
    if (last >= 2147483647.0) return 2147483647;
    return static_cast<std::int64_t>(last);
}

// What the module leaves as MaxLookback for these lengths.
constexpr std::int64_t LookbackOf(double sumLength, double avgLength) {
    const std::int64_t sum = BarsReadBack(sumLength), avg = BarsReadBack(avgLength);
    return sum > avg ? sum : avg;
}

struct WarmUp {
    std::size_t Line = 0;     // WVAD's first bars
    std::size_t Average = 0;  // the average's, at least as many
};

// The warm-up over `bars` bars of a record that left `lookback` as its
// MaxLookback, with the average over `avgLength` bars.
constexpr WarmUp WarmUpOf(std::int64_t lookback, double avgLength, std::size_t bars) {
    if (lookback <= 0) return {};
    const auto line = static_cast<std::size_t>(lookback);
    const auto average = line + static_cast<std::size_t>(BarsReadBack(avgLength));
    return {line < bars ? line : bars, average < bars ? average : bars};
}

}  // namespace wvad::indicator
