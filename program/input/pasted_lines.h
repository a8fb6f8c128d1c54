// A spreadsheet's cells pasted into a text file: every line one quoted field
// holding the row's cells separated by tabs ("Date<TAB>Open<TAB>...").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wvad {

// The text with each line's quotes taken off and doubled quotes made single,
// line ends and line numbers as they were; nothing unless every line that is
// not blank is such a field.
std::optional<std::string> UnwrapPastedLines(std::string_view text);

}  // namespace wvad
