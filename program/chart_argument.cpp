/*
 * Gives a bare option a spelling of its own, so that the argument after it is not read as its
 * value. Both passes walk down from the vector's end, which is the start of the command line, so
 * args[i - 1] is what was typed after args[i].
 */
#include "program/chart_argument.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "program/file_names.h"

namespace wvad {

namespace {

bool EndsInSvg(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0;
}

bool IsChartName(const std::string& next) {
    if (next.empty() || next[0] == '-') return false;
    if (EndsInSvg(next)) return true;
    std::error_code error;
    const auto status = std::filesystem::status(Utf8Path(next), error);
    // A status that cannot be read counts as not existing, so such a path is taken as a name.
    return !std::filesystem::exists(status) ||
           (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status));
}

bool IsPageName(const std::string& next) {
    if (next.empty() || (next[0] == '-' && next != "-")) return false;
    std::error_code error;
    return !std::filesystem::is_directory(Utf8Path(next), error);
}

}  // namespace

void SpellOutChart(std::vector<std::string>& args) {
    for (std::size_t i = args.size(); i-- > 0;) {
        // What was typed after "--" lies at lower indices and stays as it is, even a "--chart".
        if (args[i] == "--") break;
        if (args[i] != "--chart") continue;
        if (i > 0 && IsChartName(args[i - 1])) {
            --i;
            continue;
        }
        args[i] = kBareChart;
    }
}

void SpellOutPage(std::vector<std::string>& args) {
    for (std::size_t i = args.size(); i-- > 0;) {
        if (args[i] == "--") break;
        if (args[i] != "--html") continue;
        if (i > 0 && IsPageName(args[i - 1])) {
            --i;
            continue;
        }
        args[i] = kBarePage;
    }
}

}  // namespace wvad
