// The text of a bar file as UTF-8, whatever the tool that wrote it used.
#pragma once

#include <string>
#include <string_view>

namespace wvad {

enum class TextEncoding { Detect, Utf8, Utf16, Gbk };

struct Utf8Text {
    std::string Text;          // UTF-8, without a byte-order mark
    std::string EncodingName;  // "UTF-8", "UTF-16LE", "GBK", ... for --verbose
};

// UTF-16 when the bytes begin with its byte-order mark (or when asked for).
bool LooksLikeUtf16(std::string_view bytes, TextEncoding encoding);

// UTF-8 as it is; UTF-16 with a byte-order mark; anything else that is not
// valid UTF-8 read as GBK, unless `encoding` says which. Raises CsvError
// naming `name`, the line and the byte. `ascii`: the bytes after a
// byte-order mark are known to be ASCII, and need no UTF-8 check.
Utf8Text DecodeBarText(std::string bytes, TextEncoding encoding, std::string_view name, bool ascii = false);

// Offset of the first byte that is not part of valid UTF-8; npos if none.
std::size_t FirstInvalidUtf8(std::string_view text);

}  // namespace wvad
