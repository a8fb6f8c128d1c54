// The conversion lives here alone so that each platform can bring its own:
// glibc's iconv on Linux; on Windows this is the place for
// MultiByteToWideChar(936, ...) followed by WideCharToMultiByte(CP_UTF8, ...).
#include "gbk_to_utf8.h"

#include <cstdio>

#if !defined(_WIN32)
#include <iconv.h>
#endif

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

#if !defined(_WIN32)

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    const iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(gbk.size() * 3 + 4, '\0');  // a GBK character is at most 3 UTF-8 bytes per byte
    std::string in(gbk);
    char* inAt = in.data();
    std::size_t inLeft = in.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

#else

// Seam for the Windows build: until the code page 936 conversion is written
// here, only ASCII names convert and the rest fall back to escaped bytes.
std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    return std::nullopt;
}

#endif

std::string PlotNameForPeople(std::string_view gbk) {
    if (auto utf8 = GbkToUtf8(gbk)) return *std::move(utf8);
    std::string out;
    for (const char c : gbk) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}
