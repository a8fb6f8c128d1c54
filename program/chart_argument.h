// "--chart" and "--html" take an optional name: "--chart c.svg" and "--chart=c.svg" name
// the chart, a bare "--chart" asks for NAME.svg beside each output, so that
// "--chart --out-dir out data/" and "--out-dir out --chart a.csv b.csv" read
// their inputs as inputs.
#pragma once

#include <string>
#include <vector>

namespace wvad {

inline constexpr const char* kBareChart = "--chart-beside-outputs";
inline constexpr const char* kBarePage = "--html-beside-outputs";

// Rewrites, in `args` (as CLI11 takes them: last first), a "--chart" whose
// following argument is not its name as kBareChart. The next argument is
// the chart's name when it ends in .svg, or is not an option and names
// neither an existing file nor a folder (a device counts as a name).
void SpellOutChart(std::vector<std::string>& args);

// The same for "--html", whose name is the next argument unless that is an
// option or a folder, or there is none: "--html --out-dir out a.csv b.csv"
// and "--out-dir out data/ --html" ask for a page of each input and the
// report, "--html page.html" and "bars.csv --html bars.csv" name the page.
void SpellOutPage(std::vector<std::string>& args);

}  // namespace wvad
