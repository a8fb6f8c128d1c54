/*
 * Quotes text for a message, escaping quotes, backslashes and control bytes, and cutting it after
 * about 60 bytes; other bytes pass through unchanged.
 */
#include "program/input/shown_text.h"

namespace wvad {

std::string Shown(std::string_view text) {
    // Counts bytes of `text`, not of the output: 60 control bytes come out as 240 characters.
    constexpr std::size_t kShown = 60;
    std::string out = "\"";
    std::size_t i = 0;
    for (; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // Never end inside a UTF-8 character.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) out += text[i++];
    out += '"';
    // The dots stand outside the quotes, so they cannot be taken for part of the text.
    if (i < text.size()) out += "...";
    return out;
}

}  // namespace wvad
