// The DLL names a Windows image imports, read from its file: to say which
// one is missing when the loader only reports that something is.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wvad {

// Empty when the file cannot be read or is not a PE image.
std::vector<std::string> ImportedDllNames(const std::filesystem::path& image);

}  // namespace wvad
