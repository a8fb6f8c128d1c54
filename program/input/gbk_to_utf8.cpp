// The conversion lives here alone so that each platform brings its own:
// glibc's iconv on Linux, code page 936 through UTF-16 on Windows.
#include "program/input/gbk_to_utf8.h"

#include <cstdio>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <limits>
#else
#include <iconv.h>
#endif

namespace wvad {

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

// The platform's own conversion: code page 936 to UTF-16, then to UTF-8.
// Invalid GBK is refused rather than replaced, as iconv refuses it.
std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    if (gbk.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    const int inLength = static_cast<int>(gbk.size());
    const int wideLength = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, gbk.data(), inLength, nullptr, 0);
    if (wideLength <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, gbk.data(), inLength, wide.data(), wideLength) != wideLength)
        return std::nullopt;
    const int outLength = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wideLength, nullptr, 0,
                                              nullptr, nullptr);
    if (outLength <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(outLength), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wideLength, out.data(), outLength, nullptr,
                            nullptr) != outLength)
        return std::nullopt;
    return out;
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

}  // namespace wvad
