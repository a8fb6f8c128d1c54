// The options whose value may be left out, in one table, and the one rule
// for the word after them: it is the option's value only when it is plainly
// that value (an output's name ending in the option's extension, in any
// letter case, an existing device or FIFO, or "-"; for a count, a number).
// Any other word is an input, so that "--html bars.csv" reads bars.csv and
// never writes a page over it. "--html=NAME" gives any name.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "program/output/output_formats.h"

namespace wvad {

enum class OptionalValueKind {
    Output,  // a file written: its name
    Count,   // a whole number
};

struct OptionalValue {
    std::string_view Option;
    std::array<std::string_view, 2> Extensions;  // the names taken plainly; "" unused
    OptionalValueKind Kind = OptionalValueKind::Output;
    std::string_view Bare;     // the hidden flag the option becomes without its value
    std::string_view Meaning;  // what the value is, for messages
};

// The formats whose option may be given bare (output_formats.h), then the counts.
inline constexpr auto kOptionalValues = [] {
    constexpr std::size_t outputs = static_cast<std::size_t>(
        std::count_if(kFormats.begin(), kFormats.end(), [](const OutputFormat& f) { return f.ValueOptional; }));
    std::array<OptionalValue, outputs + 1> table{};
    std::size_t next = 0;
    for (const OutputFormat& format : kFormats)
        if (format.ValueOptional)
            table[next++] = {format.Option, format.Extensions, OptionalValueKind::Output, format.Bare, format.Meaning};
    table[next] = {"--live", {"", ""}, OptionalValueKind::Count, "--live-default-ticks", "the ticks per bar"};
    return table;
}();

const OptionalValue& OptionalValueOf(std::string_view option);

// Whether `word`, following the option, is its value.
bool IsPlainlyValue(const OptionalValue& option, const std::string& word);

struct SpelledOut {
    std::vector<std::string> Args;  // as CLI11 takes them: last first
    // Each option that took no value, and the word after it, read as an input.
    std::vector<std::pair<const OptionalValue*, std::string>> Passed;
};

// The command line with "--opt VALUE" joined into "--opt=VALUE" where the
// rule takes the value, and a bare option spelled as its hidden flag.
SpelledOut SpellOutOptionalValues(int argc, char** argv);

// Raises UsageError for a word that an option passed over and that names no
// file: "--chart x.png" meant x.png as the chart, which the rule cannot tell.
void RefuseMissingPassedWords(const SpelledOut& spelled);

}  // namespace wvad
