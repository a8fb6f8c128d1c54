// The offending text as a message can show it.
#pragma once

#include <string>
#include <string_view>

namespace wvad {

// Quoted, control bytes escaped, cut short when long.
std::string Shown(std::string_view text);

}  // namespace wvad
