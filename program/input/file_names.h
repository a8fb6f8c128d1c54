// File names as the program holds them: UTF-8 text on every system. On
// Windows a path built straight from a std::string would be decoded in the
// C library's code page, so every name goes through here on its way to a path.
#pragma once

#include <filesystem>
#include <string>

namespace wvad {

std::filesystem::path Utf8Path(const std::string& name);

// Two outputs whose keys are equal land in the same file: on Windows names
// differing only in letter case do.
std::string FileNameKey(const std::string& name);

// The UTF-8 text of a path, for messages and for the names of outputs.
std::string Utf8Name(const std::filesystem::path& path);

}  // namespace wvad
