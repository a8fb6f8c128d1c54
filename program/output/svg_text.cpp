/*
 * Puts text and numbers into SVG markup so that the result stays well-formed XML whatever bytes
 * come in. AllowedCharacterLength decodes one UTF-8 character at a time, and both the escaping and
 * the counting step through the text by it. They therefore agree on what one character is, and a
 * label's measured length matches what is written. Coordinates are written separately, rounded to
 * a tenth.
 */
#include "program/output/svg_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace wvad {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `text` whose
// character XML allows, or 0.
std::size_t AllowedCharacterLength(std::string_view text) {
    // Reads the first byte unchecked, so `text` must not be empty; both callers loop only while
    // some is left.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return first >= 0x20 || first == '\t' || first == '\n' || first == '\r' ? 1 : 0;
    std::size_t length = 0;
    char32_t code = 0;
    // Starting at C2 leaves out C0 and C1, which could only begin overlong two-byte forms; longer
    // overlong forms are caught after decoding.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, code = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, code = first & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, the code of
        // é.
        code = code << 6 | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF || code == 0xFFFE || code == 0xFFFF) return 0;
    return length;
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = AllowedCharacterLength(text);
        if (length == 0) {
            out += kReplacement;
            // Skips one byte only, so a valid character right after a broken one is kept. Each bad
            // byte gets its own replacement mark.
            text.remove_prefix(1);
            continue;
        }
        switch (text[0]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // Kept as characters: a line end in an attribute would read as a space.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out.append(text.data(), length);
        }
        text.remove_prefix(length);
    }
}

std::string XmlText(std::string_view text) {
    std::string out;
    AppendXmlText(out, text);
    return out;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        // A bad byte counts as one, just as AppendXmlText writes one mark for it; the minimum of 1
        // also keeps the loop moving.
        text.remove_prefix(std::max<std::size_t>(1, AllowedCharacterLength(text)));
        ++count;
    }
    return count;
}

void AppendCoordinate(std::string& out, double value) {
    char text[32];
    // A tenth of a pixel at most 1e6 away from the drawing: always fits.
    const double tenths = std::round(std::fmax(-1e7, std::fmin(1e7, value)) * 10);
    auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<long long>(tenths) / 10);
    const long long fraction = std::llabs(static_cast<long long>(tenths) % 10);
    // The whole part of -0.25 is 0 and has lost its sign: it rounds to -3 tenths, and the minus is
    // put back here to give "-0.3". For -12.34 the whole part -12 carries the sign itself.
    if (tenths < 0 && static_cast<long long>(tenths) / 10 == 0) {
        if (fraction == 0) {
            out += '0';
            return;
        }
        out += '-';
    }
    out.append(text, end);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction);
    }
}

}  // namespace wvad
