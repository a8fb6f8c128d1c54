// The file sink on Windows: file handles, and MoveFileEx for the rename.
#include "program/output/file_sink.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "system/console/console.h"
#include "program/output/file_permissions.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

constexpr std::intptr_t kNone = -1;  // also INVALID_HANDLE_VALUE's value
// Kept below the limit of a DWORD, 4294967295, as WriteFile takes its length in one.
constexpr std::size_t kChunk = std::size_t{1} << 30;

// handle_ is an integer so that the class needs no Windows header; these two casts carry the same
// value across.
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

}  // namespace

FileSink::~FileSink() { Close(); }

bool FileSink::CreateNew(const fs::path& path, bool& taken) {
    // Sharing nothing, not even removal: while it is open no other run can
    // take it for a leftover. WRITE_DAC: it takes the access list of the
    // file it replaces through this handle.
    handle_ = FromHandle(CreateFileW(path.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = GetLastError();
    // Both codes mean that the name is in use, and the caller may try another. A missing folder or
    // a refused access leaves this false.
    taken = handle_ == kNone && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
    owned_ = true;
    return handle_ != kNone || Fail();
}

bool FileSink::CreateNewIn(const OutputFolder& folder, const std::string& leaf, bool& taken) {
    std::error_code error;
    // The same rights as in CreateNew, so that permissions can be given through this handle later.
    handle_ = folder.OpenUnshared(leaf, GENERIC_WRITE | WRITE_DAC, OutputFolder::Making::New, error);
    // A folder not pinned, or a file system without relative opens: by path, as before.
    if (error == std::errc::not_supported) return CreateNew(folder.Through(leaf), taken);
    owned_ = true;
    if (handle_ != kNone) return true;
    // OpenUnshared reports through `error`, so the reason is made from that and not from
    // GetLastError.
    const int code = error.value();
    taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    reason_ = std::system_category().message(code);
    return false;
}

FileSink::LockResult FileSink::Lock(const fs::path& path) {
    (void)path;
    // CreateNew opened the file with a share mode of 0, which already keeps others from opening
    // it.
    return LockResult::Locked;
}

bool FileSink::OpenStream(const fs::path& path, bool anyFile) {
    owned_ = true;
    (void)anyFile;  // the device names alone
    // OPEN_EXISTING never makes a file. Both share modes are given because others may have the
    // device open already.
    handle_ = FromHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return handle_ != kNone || Fail();
}

void FileSink::UseStandardOutput() {
    // Decides the path Write takes: a console gets text through WriteConsoleText, while a file or
    // pipe gets the bytes unchanged.
    console_ = IsConsole(StandardStream::Output);
    handle_ = FromHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    owned_ = false;
}

bool FileSink::EndWhereWritten() {
    return true;
}

bool FileSink::Write(std::string_view bytes) {
    if (console_) return WriteConsoleText(StandardStream::Output, bytes) || Fail();
    while (!bytes.empty()) {
        DWORD done = 0;
        const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kChunk));
        // `done` is the count really taken, and only that much is dropped from the front before
        // the next round.
        if (!WriteFile(AsHandle(handle_), bytes.data(), chunk, &done, nullptr)) return Fail();
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// Works only before Close or LetGoBeforeRename, which set handle_ to kNone.
std::optional<FileIdentity> FileSink::Identity() const { return IdentityOfOpenFile(handle_); }

bool GiveFinalMode(const fs::path& temporary, const FileIdentity& made, std::intptr_t openHandle,
                   const OutputTarget& target, std::vector<std::string>& notes, std::string& reason) {
    // A new file has from its folder what a plain create there gives.
    if (target.Kind != TargetKind::ReplacedFile) return true;
    // Held open, it shares nothing: only its own handle reaches it.
    HANDLE handle = AsHandle(openHandle);
    // True once LetGoBeforeRename has closed the file, for the handle to pass is then kNone. The
    // file is opened by name in that case, with only the rights to read its attributes and to read
    // and change its access list.
    const bool reopened = openHandle == kNone;
    if (reopened)
        handle = CreateFileW(temporary.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    // Takes the code as a value, since CloseHandle may change the last error before the text is
    // made.
    const auto failed = [&](DWORD code) {
        reason = std::system_category().message(static_cast<int>(code));
        if (reopened && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        return false;
    };
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not what it points to, so a link under
    // this name fails the identity test below.
    if (handle == INVALID_HANDLE_VALUE) return failed(GetLastError());
    const auto found = IdentityOfOpenFile(FromHandle(handle));
    if (!found) return failed(GetLastError());
    if (*found != made) return failed(ERROR_FILE_INVALID);
    // Given through the handle just checked, not by name, so the file checked is the one changed.
    const bool given = GivePermissions(FromHandle(handle), target, notes, reason);
    if (reopened) CloseHandle(handle);
    return given;
}

bool FileSink::Finish() {
    return true;
}

bool FileSink::LetGoBeforeRename() {
    // After this the exclusive hold is over and handle_ is kNone, so nothing more can be written.
    Close();
    return true;
}

bool FileSink::Close() {
    if (handle_ == kNone || !owned_) return true;
    // The member is emptied first, so a handle is passed to CloseHandle once, even if that call
    // fails.
    const std::intptr_t handle = std::exchange(handle_, kNone);
    if (!CloseHandle(AsHandle(handle))) return Fail();
    return true;
}

bool FileSink::Fail() {
    // Has to follow the failed call directly, as any Windows call between may replace the last
    // error.
    reason_ = std::system_category().message(static_cast<int>(GetLastError()));
    return false;
}

void RemoveFile(const fs::path& path) {
    // The result is dropped: this is cleanup, and a file that cannot be deleted stays.
    DeleteFileW(path.c_str());
}

void RemoveEmptyFolder(const fs::path& path) {
    // Fails on a folder that is not empty, and so leaves its contents alone.
    RemoveDirectoryW(path.c_str());
}

bool RenameToNewName(const fs::path& from, const fs::path& to, bool& appeared, std::string& reason) {
    appeared = false;
    // Without MOVEFILE_REPLACE_EXISTING, a file that appeared at `to` makes the call fail, and
    // `from` keeps its name.
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return true;
    const DWORD error = GetLastError();
    appeared = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    reason = std::system_category().message(static_cast<int>(error));
    return false;
}

}  // namespace wvad
