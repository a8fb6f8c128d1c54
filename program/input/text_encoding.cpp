/*
 * Brings the bytes of a bar file to UTF-8 and names the encoding they were read as. DecodeBarText
 * tries UTF-16 first, then an explicit GBK request, then checks for UTF-8, and falls back to GBK
 * only when no encoding was given and no byte-order mark says UTF-8. FirstInvalidUtf8 supplies
 * both that decision and the offset FailAt turns into a line and column. Failures leave as
 * CsvError.
 */
#include "program/input/text_encoding.h"

#include <cstdint>
#include <cstring>

#include "program/input/gbk_to_utf8.h"
#include "program/input/csv_bars.h"

namespace wvad {

namespace {

// "name:LINE: " for the byte at `at`, with its column.
[[noreturn]] void FailAt(std::string_view text, std::size_t at, std::string_view name, const std::string& what) {
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i) {
        const bool end = text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'));
        if (end) ++line, lineStart = i + 1;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::string shown = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    throw CsvError(std::string(name) + ":" + std::to_string(line) + ": " + what + ": byte " + shown + " at column " +
                   std::to_string(at - lineStart + 1) + "; " +
                   "give the file's encoding with --encoding utf-8, utf-16 or gbk");
}

// Does not check the code: FromUtf16 must have joined or refused surrogates first. U+20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 is decoded here on every platform alike: it is a few lines, and
// the same refusals on Linux and Windows.
Utf8Text FromUtf16(std::string_view bytes, std::string_view name) {
    // Without a byte-order mark the text is taken as little-endian. The mark is removed so that it
    // does not end up in the first field.
    bool big = false;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        big = true;
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
               static_cast<unsigned char>(bytes[1]) == 0xFE) {
        bytes.remove_prefix(2);
    }
    Utf8Text out{{}, big ? "UTF-16BE" : "UTF-16LE"};
    // ASCII text needs half the input's bytes. The extra eighth leaves room for some longer
    // characters, and the string grows if that is not enough.
    out.Text.reserve(bytes.size() / 2 + bytes.size() / 8);
    std::size_t line = 1;
    const auto fail = [&](const char* what) {
        throw CsvError(std::string(name) + ":" + std::to_string(line) + ": " + what +
                       "; is the file UTF-16? (give the encoding with --encoding utf-8, utf-16 or gbk)");
    };
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return big ? (a << 8 | b) : (b << 8 | a);
    };
    // Checked before decoding, because unit() reads two bytes and would run past the end on an odd
    // length. The loop only counts lines, so that the error names the last one.
    if (bytes.size() % 2 != 0) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) line += unit(i) == '\n';
        fail("UTF-16 text ends in half a character");
    }
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF) {
            // The size test comes first, so that unit(i + 2) is read only when two more bytes
            // exist.
            if (i + 3 >= bytes.size() || unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF)
                fail("unpaired UTF-16 surrogate");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step below passes the second half, which would otherwise be
            // refused as unpaired.
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            fail("unpaired UTF-16 surrogate");
        }
        if (code == '\n') ++line;
        AppendUtf8(out.Text, code);
    }
    return out;
}

}  // namespace

// The offset returned is that of the character's lead byte, even when a later byte of it is the
// wrong one. Empty text gives npos.
std::size_t FirstInvalidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII 32 bytes, then eight, at a time: most bar files are ASCII throughout.
        if (i + 32 <= n) {
            // The mask tests the top bit of every byte, so the machine's byte order does not
            // matter, and memcpy allows any alignment. A block with a non-ASCII byte falls through
            // to the smaller steps, which find the place.
            std::uint64_t words[4];
            std::memcpy(words, s + i, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) == 0) {
                i += 32;
                continue;
            }
        }
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t least = 0;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, least = 0x10000;
        else
            return i;
        // A character cut off by the end of the text is invalid. This must precede the loop, which
        // reads all its bytes.
        if (i + length > n) return i;
        // The shift leaves the lead byte's own bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        std::uint32_t code = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return i;
            code = code << 6 | (s[i + k] & 0x3F);
        }
        // The smallest code for each length rejects overlong forms: E0 80 80 decodes to 0, below
        // 0x800.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
        i += length;
    }
    return std::string_view::npos;
}

// Under Detect only the mark counts, so UTF-16 without one has to be asked for. An explicit Utf8
// or Gbk is never overruled by the first bytes.
bool LooksLikeUtf16(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf16) return true;
    if (encoding != TextEncoding::Detect || bytes.size() < 2) return false;
    const auto a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
    return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
}

Utf8Text DecodeBarText(std::string bytes, TextEncoding encoding, std::string_view name, bool ascii) {
    if (LooksLikeUtf16(bytes, encoding)) return FromUtf16(bytes, name);
    const bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // Offsets found later count from after the mark, as do the columns in errors. When GBK was
    // asked for, the bytes go to the converter untouched.
    if (bom && encoding != TextEncoding::Gbk) bytes.erase(0, 3);
    if (encoding == TextEncoding::Gbk) {
        auto text = GbkToUtf8(bytes);
        if (!text)
            FailAt(bytes, FirstInvalidUtf8(bytes) == std::string_view::npos ? 0 : FirstInvalidUtf8(bytes), name,
                   "not valid GBK text");
        return {*std::move(text), "GBK"};
    }
    // Skipping the check makes the text count as valid, so `ascii` must be true only when the
    // caller knows it.
    const std::size_t invalid = ascii ? std::string_view::npos : FirstInvalidUtf8(bytes);
    if (invalid == std::string_view::npos) return {std::move(bytes), bom ? "UTF-8 with a byte-order mark" : "UTF-8"};
    // Here the encoding is settled, by request or by the mark, so a bad byte is an error and GBK
    // is not tried.
    if (encoding == TextEncoding::Utf8 || bom) FailAt(bytes, invalid, name, "not valid UTF-8 text (GBK?)");
    auto text = GbkToUtf8(bytes);
    // The position reported is where UTF-8 failed, as the GBK conversion gives none.
    if (!text) FailAt(bytes, invalid, name, "neither UTF-8 nor GBK text");
    return {*std::move(text), "GBK (not valid UTF-8)"};
}

}  // namespace wvad
