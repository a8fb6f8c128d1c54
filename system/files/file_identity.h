// One file on one volume, however it is named: the system's device and file
// number, read through a name or an open file.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace wvad {

struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Index = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// Links followed; none where the name reaches nothing.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);
// Of a file open here: a descriptor on POSIX, a HANDLE on Windows.
std::optional<FileIdentity> IdentityOfOpenFile(std::intptr_t handle);
std::optional<FileIdentity> StandardInputIdentity();
std::optional<FileIdentity> StandardOutputIdentity();

}  // namespace wvad
