/*
 * Rewrites the command line so that the parser never meets an option with its value left out.
 * SpellOutOptionalValues looks at each option of the table and the word after it, and either joins
 * the two or puts the hidden flag in the option's place. Words it left as inputs go into Passed,
 * which RefuseMissingPassedWords then checks against the disk.
 */
#include "program/optional_values.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/output/output_target.h"
#include "program/usage_error.h"

namespace wvad {

namespace {

// The name is lowered but the extension is not, so the table must hold lower case. For ".html",
// "Plot.HTML" matches, while a name that is nothing but ".html" does not.
bool EndsIn(std::string name, std::string_view extension) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !extension.empty() && name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

// A count, or what was meant as one ("0", "-1"), for its own message.
bool IsCount(const std::string& word) {
    const std::size_t sign = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    // At least one digit must follow the sign: "+5" and "-1" pass, "-" and "1.5" do not.
    return word.size() > sign &&
           std::all_of(word.begin() + static_cast<std::ptrdiff_t>(sign), word.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string Plainly(const OptionalValue& option) {
    if (option.Kind == OptionalValueKind::Count) return "it is a number";
    std::string names;
    for (const std::string_view extension : option.Extensions) {
        if (extension.empty()) continue;
        names += names.empty() ? "it ends in " : " or ";
        names += extension;
    }
    return names + ", names a device or FIFO, or is '-'";
}

}  // namespace

// The option must be one of the table's, as the search result is dereferenced directly.
const OptionalValue& OptionalValueOf(std::string_view option) {
    return *std::find_if(kOptionalValues.begin(), kOptionalValues.end(),
                         [&](const OptionalValue& entry) { return entry.Option == option; });
}

bool IsPlainlyValue(const OptionalValue& option, const std::string& word) {
    if (option.Kind == OptionalValueKind::Count) return IsCount(word);
    // Tested before the leading dash below, which marks a word as another option.
    if (word == "-") return true;
    if (word.empty() || word[0] == '-') return false;
    return std::any_of(option.Extensions.begin(), option.Extensions.end(),
                       [&](std::string_view extension) { return EndsIn(word, extension); }) ||
           IsStreamName(word);
}

SpelledOut SpellOutOptionalValues(int argc, char** argv) {
    SpelledOut spelled;
    std::vector<std::string>& args = spelled.Args;
    args.assign(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Words after "--" are left as they are, even if they look like options.
        if (args[i] == "--") break;
        const auto entry = std::find_if(kOptionalValues.begin(), kOptionalValues.end(),
                                        [&](const OptionalValue& option) { return option.Option == args[i]; });
        if (entry == kOptionalValues.end()) continue;
        if (i + 1 < args.size() && IsPlainlyValue(*entry, args[i + 1])) {
            // "--live 5" becomes "--live=5", and the erased word is not looked at again. "--live
            // bars.csv" becomes "--live-default-ticks" with bars.csv still an input.
            args[i] += "=" + args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            continue;
        }
        if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
            spelled.Passed.emplace_back(&*entry, args[i + 1]);
        args[i] = std::string(entry->Bare);
    }
    // Reversed only now, since the loop needs each value to follow its option.
    std::reverse(args.begin(), args.end());
    return spelled;
}

void RefuseMissingPassedWords(const SpelledOut& spelled) {
    for (const auto& [option, word] : spelled.Passed) {
        std::error_code error;
        // The link itself is examined, not its target, so a dangling link is not refused here.
        if (std::filesystem::exists(std::filesystem::symlink_status(Utf8Path(word), error))) continue;
        const std::string shown = ShownName(word);
        const std::string name(option->Option);
        throw UsageError(shown + ": no such input file; " + name + " takes the next word as " +
                         std::string(option->Meaning) + " only when " + Plainly(*option) +
                         (option->Kind == OptionalValueKind::Output ? " (" + name + "=" + shown + " takes any name)"
                                                                    : std::string()));
    }
}

}  // namespace wvad
