// Removing a leftover temporary file that no run holds, as each system
// tells who holds a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace wvad {

// Removes the file at `path` if its lock is free, and only the very file
// whose lock was taken; its size, or nothing when it is kept.
std::optional<std::uintmax_t> RemoveIfUnlocked(const std::filesystem::path& path,
                                               const std::function<void(const std::filesystem::path&)>& lockTaken);

}  // namespace wvad
