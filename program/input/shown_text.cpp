/*
 * Turns raw input bytes into text that a message can carry. Shown works byte by byte on a field or
 * row, quoting and shortening it. ShownName keeps the whole name and walks it one UTF-8 character
 * at a time: Utf8Length validates the next character, CodePoint decodes it and MovesOrReorders
 * decides whether its bytes are escaped. Both write escapes through AppendEscapedByte.
 */
#include "program/input/shown_text.h"

namespace wvad {

namespace {

void AppendEscapedByte(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// The length of the UTF-8 character at the start of `text`, 0 when its bytes
// are not one.
std::size_t Utf8Length(std::string_view text) {
    // The text must not be empty. Lead bytes 0x80 to 0xBF are continuations, 0xC0 and 0xC1 could
    // only begin overlong forms, and 0xF5 upwards lies beyond Unicode, so these give 0.
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5                 ? 4
                                                                             : 0;
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    // Overlong forms, UTF-16 surrogates and what lies beyond U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

// Expects exactly one character whose length Utf8Length accepted, since nothing is checked here.
// For E2 80 AE the parts are 2 << 12, 0 << 6 and 0x2E, which make U+202E.
char32_t CodePoint(std::string_view character) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(character[i])); };
    switch (character.size()) {
        case 1: return byte(0);
        case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// Tests code points, not bytes: U+0085 arrives as C2 85 and is caught here, while a lone byte 0x85
// has already failed Utf8Length.
bool MovesOrReorders(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string Shown(std::string_view text) {
    constexpr std::size_t kShown = 60;
    std::string out = "\"";
    std::size_t i = 0;
    // The limit counts bytes of input, so escapes can make the result longer than 60.
    for (; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            AppendEscapedByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    // Never end inside a UTF-8 character.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) out += text[i++];
    out += '"';
    // The dots stand outside the closing quote, so they can't be taken for part of the text.
    if (i < text.size()) out += "...";
    return out;
}

std::string ShownName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    while (!name.empty()) {
        const std::size_t length = Utf8Length(name);
        if (length == 0) {
            // Only one byte is dropped, so a valid character right after a bad byte is still
            // recognised.
            AppendEscapedByte(out, static_cast<unsigned char>(name[0]));
            name.remove_prefix(1);
            continue;
        }
        const std::string_view character = name.substr(0, length);
        if (MovesOrReorders(CodePoint(character)))
            for (const char c : character) AppendEscapedByte(out, static_cast<unsigned char>(c));
        else
            out += character;
        name.remove_prefix(length);
    }
    return out;
}

}  // namespace wvad
