// Identities on Windows: the volume's serial number and the file's index.
#include "system/files/file_identity.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace wvad {

namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> IdentityOfOpenFile(std::intptr_t handle) {
    return IdentityOfHandle(reinterpret_cast<HANDLE>(handle));
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const auto identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> StandardInputIdentity() { return IdentityOfHandle(GetStdHandle(STD_INPUT_HANDLE)); }

std::optional<FileIdentity> StandardOutputIdentity() { return IdentityOfHandle(GetStdHandle(STD_OUTPUT_HANDLE)); }

}  // namespace wvad
