// Windows: long paths in the \\?\ form, and their status from the system.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "system/paths/system_path.h"

namespace wvad {

namespace {

// The longest full path that every plain call takes: a folder's limit,
// MAX_PATH less room for an 8.3 name in it.
constexpr std::size_t kLongestPlainPath = MAX_PATH - 12 - 1;

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size needed, with the terminating zero
    }
}

}  // namespace

std::filesystem::path SystemPath(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.empty()) return path;
    const std::wstring full = FullPath(given);
    if (full.size() <= kLongestPlainPath) return path;
    return LongPathForm(full);
}

std::filesystem::file_status SystemStatus(const std::filesystem::path& path, std::error_code& error) {
    using std::filesystem::file_type;
    using std::filesystem::perms;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
            code == ERROR_BAD_NETPATH) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            return std::filesystem::file_status(file_type::not_found);
        }
        error.assign(static_cast<int>(code), std::system_category());
        return std::filesystem::file_status(file_type::none);
    }
    error.clear();
    // As the C runtime's stat gives them: readable by all, writable unless read-only.
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    perms permissions = perms::owner_read | perms::group_read | perms::others_read;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0)
        permissions |= perms::owner_write | perms::group_write | perms::others_write;
    if (folder) permissions |= perms::owner_exec | perms::group_exec | perms::others_exec;
    return std::filesystem::file_status(folder ? file_type::directory : file_type::regular, permissions);
}

}  // namespace wvad
