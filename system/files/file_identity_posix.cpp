// Identities on POSIX: a stat's device and inode.
#include "system/files/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace wvad {

namespace {

std::optional<FileIdentity> IdentityOfStat(int result, const struct stat& info) {
    if (result != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOfOpenFile(std::intptr_t handle) {
    struct stat info {};
    return IdentityOfStat(fstat(static_cast<int>(handle), &info), info);
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat info {};
    return IdentityOfStat(stat(path.c_str(), &info), info);
}

std::optional<FileIdentity> StandardInputIdentity() {
    struct stat info {};
    return IdentityOfStat(fstat(STDIN_FILENO, &info), info);
}

std::optional<FileIdentity> StandardOutputIdentity() {
    struct stat info {};
    return IdentityOfStat(fstat(STDOUT_FILENO, &info), info);
}

}  // namespace wvad
