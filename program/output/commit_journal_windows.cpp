#include "program/output/commit_journal_file.h"

#include <algorithm>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace wvad::journal_file {

namespace {
HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

// Windows has no flock: the handle that shares nothing is the lock, and
// goes with the process however it ends.
bool Possible(const OutputFolder& folder) { return folder.PinHandle() != -1; }

HoldResult Hold(const OutputFolder& folder, const std::string& name, bool create, std::intptr_t& handle) {
    std::error_code error;
    const std::intptr_t opened =
        folder.OpenUnshared(name, FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE,
                            create ? OutputFolder::Making::NewHidden : OutputFolder::Making::Existing, error);
    if (opened != -1) {
        handle = opened;
        return HoldResult::Held;
    }
    const int code = error.value();
    if (create && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)) return HoldResult::Exists;
    // Held open by a live run; one that is letting it go (its removal
    // pending) refuses access for an instant.
    if (code == ERROR_SHARING_VIOLATION || (!create && code == ERROR_ACCESS_DENIED)) return HoldResult::Busy;
    return HoldResult::Failed;
}

bool WriteAll(std::intptr_t handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD done = 0;
        if (!WriteFile(Native(handle), bytes.data(), wanted, &done, nullptr) || done == 0) return false;
        bytes.remove_prefix(done);
    }
    return true;
}

std::string ReadAll(std::intptr_t handle) {
    std::string text;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(Native(handle), buffer, sizeof buffer, &got, nullptr) || got == 0) return text;
        text.append(buffer, got);
    }
}

bool Flush(std::intptr_t handle) { return FlushFileBuffers(Native(handle)) != 0; }

// Through the handle: a file that shares nothing cannot be removed by name.
std::error_code Remove(const OutputFolder&, const std::string&, std::intptr_t handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(Native(handle), FileDispositionInfo, &disposition, sizeof disposition)) return {};
    return {static_cast<int>(GetLastError()), std::system_category()};
}

void Close(std::intptr_t handle) {
    if (handle != -1) CloseHandle(Native(handle));
}

}  // namespace wvad::journal_file
