// A small inline SVG line of a file's last closes, for a row of the report.
#pragma once

#include <string>
#include <vector>

namespace wvad {

// `closes` oldest first; a value that is not finite breaks the line. The
// line is labelled `label` for screen readers; fewer than two finite
// closes give an empty string.
std::string Sparkline(const std::vector<double>& closes, const std::string& label);

}  // namespace wvad
