/*
 * Chooses a long path's prefix from its opening characters alone, without asking the system.
 */
#include "system/paths/system_path.h"

namespace wvad {

std::wstring LongPathForm(std::wstring_view absolute) {
    const auto startsWith = [&](std::wstring_view start) { return absolute.substr(0, start.size()) == start; };
    if (startsWith(L"\\\\?\\") || startsWith(L"\\\\.\\") || startsWith(L"\\??\\")) return std::wstring(absolute);
    if (startsWith(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(absolute.substr(2));
    return L"\\\\?\\" + std::wstring(absolute);
}

}  // namespace wvad
