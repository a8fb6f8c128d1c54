// Paths as the system's calls take them. Most Windows calls refuse a path of
// 260 characters or more (248 for a folder) unless it is in the \\?\ form,
// which passes the name to the file system as it is: absolute, with no "."
// or ".." and only backslashes, so the conversion normalises it first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace wvad {

// The \\?\ form of an absolute, normalised Windows path: C:\a\b gives
// \\?\C:\a\b, \\server\share\a gives \\?\UNC\server\share\a; a path already
// in a \\?\, \\.\ or \??\ form stays as it is.
std::wstring LongPathForm(std::wstring_view absolute);

// `path` for a system call. On Windows a path whose full form is too long for
// the plain calls gets that full form as \\?\ (LongPathForm); shorter ones
// stay as given. Elsewhere the path as it is.
std::filesystem::path SystemPath(const std::filesystem::path& path);

// std::filesystem::status through SystemPath. On Windows from the system's
// attributes: the C runtime's stat, which std::filesystem uses there, refuses
// any path with a '?' and so the \\?\ form.
std::filesystem::file_status SystemStatus(const std::filesystem::path& path, std::error_code& error);

}  // namespace wvad
