/*
 * Asks the operating system for the path of the running executable and gives its directory, or
 * nothing when the lookup fails.
 */
#include "executable_path.h"

#include <iterator>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

std::optional<std::filesystem::path> ExecutableDirectory() {
#if defined(_WIN32)
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    // A result that fills the buffer means the path was cut short.
    if (length == 0 || length >= std::size(buffer)) return std::nullopt;
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return self.parent_path();
#endif
}
