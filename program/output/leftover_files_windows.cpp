// Leftovers on Windows: a file that a run holds open shares nothing, and
// handles are counted in millions.
#include "program/output/leftover_files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "program/output/unlocked_removal.h"

namespace wvad {

namespace fs = std::filesystem;

std::optional<std::uintmax_t> RemoveIfUnlocked(const fs::path& path,
                                               const std::function<void(const fs::path&)>& lockTaken) {
    std::optional<std::uintmax_t> removed;
    // Opened sharing nothing: a run that holds it open keeps it from us, and
    // the removal goes by this handle, so it is the file opened.
    const HANDLE handle = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return removed;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD notFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & notFile) == 0) {
        if (lockTaken) lockTaken(path);
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
            removed = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
    CloseHandle(handle);
    return removed;
}

bool HeldDescriptor::Take() {
    // Windows counts handles in millions: every one may be held.
    taken_ = true;
    return true;
}

void HeldDescriptor::GiveBack() {
    if (!taken_) return;
    taken_ = false;
}

}  // namespace wvad
