// The offending text as a message can show it.
#pragma once

#include <string>
#include <string_view>

namespace wvad {

// Quoted, control bytes escaped, cut short when long.
std::string Shown(std::string_view text);

// A file's name as messages and outputs show it, whole and unquoted: control
// characters (C0, DEL, C1), the marks and overrides that reorder text
// (U+061C, U+200E/F, U+202A-202E, U+2066-2069) and bytes that are not UTF-8
// written as \xNN escapes of their bytes, as Shown writes control bytes; so
// that no name moves the terminal or reads backwards. Nothing else changes.
std::string ShownName(std::string_view name);

}  // namespace wvad
