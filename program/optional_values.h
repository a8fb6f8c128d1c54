// The options whose value may be left out, in one table, and the one rule
// for the word after them: it is the option's value only when it is plainly
// that value (an output's name ending in the option's extension, in any
// letter case, an existing device or FIFO, or "-"; for a count, a number).
// Any other word is an input, so that "--html bars.csv" reads bars.csv and
// never writes a page over it. "--html=NAME" gives any name.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace wvad {

enum class OptionalValueKind {
    Output,  // a file written: its name
    Count,   // a whole number
};

struct OptionalValue {
    std::string_view Option;
    std::array<std::string_view, 2> Extensions;  // the names taken plainly; "" unused
    OptionalValueKind Kind;
    std::string_view Bare;     // the hidden flag the option becomes without its value
    std::string_view Meaning;  // what the value is, for messages
};

inline constexpr std::array kOptionalValues{
    OptionalValue{"--chart", {".svg", ""}, OptionalValueKind::Output, "--chart-beside-outputs", "the chart's name"},
    OptionalValue{"--html", {".html", ".htm"}, OptionalValueKind::Output, "--html-beside-outputs", "the page's name"},
    OptionalValue{"--live", {"", ""}, OptionalValueKind::Count, "--live-default-ticks", "the ticks per bar"},
};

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
