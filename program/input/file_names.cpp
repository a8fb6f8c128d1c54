/*
 * Converts names between UTF-8 text and paths, and gives the key by which two names are compared.
 * Outside Windows the bytes pass through as they are; on Windows they are read as UTF-8 and the
 * key is in capitals, so "Out.csv" and "OUT.CSV" share one.
 */
#include "program/input/file_names.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace wvad {

std::filesystem::path Utf8Path(const std::string& name) {
#if defined(_WIN32)
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
    return std::filesystem::path(name);
#endif
}

std::string FileNameKey(const std::string& name) {
#if defined(_WIN32)
    // The file system folds case with an invariant upper-case table.
    std::wstring wide = Utf8Path(name).wstring();
    if (wide.empty()) return name;
    std::wstring upper(wide.size(), L'\0');
    const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                     static_cast<int>(wide.size()), upper.data(),
                                     static_cast<int>(upper.size()), nullptr, nullptr, 0);
    // If the mapping fails the name is its own key, so letter case then counts.
    if (length <= 0) return name;
    upper.resize(static_cast<std::size_t>(length));
    const auto key = std::filesystem::path(upper).u8string();
    return std::string(key.begin(), key.end());
#else
    return name;
#endif
}

std::string Utf8Name(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace wvad
