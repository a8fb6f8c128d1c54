// Where the running program lives, and where the files installed with it
// are found from there: beside it (a build tree, the Windows folder), or in
// the installed layout's private folders (bin/../lib/wvad, bin/../share/wvad).
// Only relative paths are compiled in, so an unpacked tree works anywhere.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace wvad {

inline constexpr const char* kSampleName = "sample-daily.csv";

std::optional<std::filesystem::path> ExecutableDirectory();

enum class InstalledKind { Library, Data };

// The places to look for `name`, in order.
std::vector<std::filesystem::path> InstalledPlaces(const std::filesystem::path& programDir,
                                                   const std::filesystem::path& name, InstalledKind kind);

// The first of those places that holds a file, else the first place.
std::filesystem::path InstalledFile(const std::filesystem::path& programDir, const std::filesystem::path& name,
                                    InstalledKind kind);

}  // namespace wvad
