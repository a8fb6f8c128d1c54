/*
 * Sends an output's bytes through one handle, which is a new file made under an unused name, an
 * existing device or FIFO, or standard output. The opening step sets handle_ and owned_, Write
 * feeds the handle, and Close gives it back only when owned_ is set. Fail turns the thread's last
 * system error into reason_, so it has to run before another call changes that error. For a new
 * file, GiveFinalMode then checks that the temporary name still leads to the file made and hands
 * over the permissions, and RenameToNewName gives the final name without replacing anything.
 */
#include "program/output/file_sink.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "program/console.h"
#include "program/output/file_permissions.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "program/error_text.h"
#endif

namespace wvad {

namespace fs = std::filesystem;

namespace {

constexpr std::intptr_t kNone = -1;  // also INVALID_HANDLE_VALUE's value
// The most one system call is given, 1073741824 bytes: it fits a DWORD and a signed 32-bit count,
// so the casts in Write lose nothing.
constexpr std::size_t kChunk = std::size_t{1} << 30;

#if defined(_WIN32)
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
#endif

}  // namespace

FileSink::~FileSink() { Close(); }

bool FileSink::CreateNew(const fs::path& path, bool& taken) {
#if defined(_WIN32)
    // Sharing nothing, not even removal: while it is open no other run can
    // take it for a leftover. WRITE_DAC: it takes the access list of the
    // file it replaces through this handle.
    handle_ = FromHandle(CreateFileW(path.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    // Read before any other call can replace it. It means something only after a failure, so
    // `taken` also asks for kNone.
    const DWORD error = GetLastError();
    taken = handle_ == kNone && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
#else
    // Mode 0600 keeps the unfinished file to its owner, and its read bit is what lets
    // GiveFinalMode open the file again with O_RDONLY.
    handle_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    taken = handle_ == kNone && errno == EEXIST;
#endif
    owned_ = true;
    return handle_ != kNone || Fail();
}

bool FileSink::CreateNewIn(const OutputFolder& folder, const std::string& leaf, bool& taken) {
#if defined(_WIN32)
    std::error_code error;
    handle_ = folder.OpenUnshared(leaf, GENERIC_WRITE | WRITE_DAC, OutputFolder::Making::New, error);
    // A folder not pinned, or a file system without relative opens: by path, as before.
    if (error == std::errc::not_supported) return CreateNew(folder.Through(leaf), taken);
    owned_ = true;
    if (handle_ != kNone) return true;
    // The text comes from the code OpenUnshared handed back, not from Fail, which would ask
    // GetLastError.
    const int code = error.value();
    taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    reason_ = std::system_category().message(code);
    return false;
#else
    return CreateNew(folder.Through(leaf), taken);
#endif
}

FileSink::LockResult FileSink::Lock(const fs::path& path) {
#if defined(_WIN32)
    (void)path;
    return LockResult::Locked;
#else
    const int handle = static_cast<int>(handle_);
    // LOCK_NB returns at once instead of waiting for the other holder. EWOULDBLOCK alone means
    // that there is one; other errors count as no locking here.
    if (flock(handle, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Unsupported;
    // Locked, but perhaps only after another run removed it as a leftover.
    struct stat held {};
    struct stat named {};
    // Device and inode together tell one file from another. Say inode 70 was made and removed, and
    // the name now leads to inode 71: the lock holds a file that the name no longer reaches, so
    // Busy. A name that is gone makes lstat fail, with the same answer.
    if (fstat(handle, &held) != 0 || lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino)
        return LockResult::Busy;
    return LockResult::Locked;
#endif
}

bool FileSink::OpenStream(const fs::path& path, bool anyFile) {
    owned_ = true;
#if defined(_WIN32)
    (void)anyFile;  // the device names alone
    handle_ = FromHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return handle_ != kNone || Fail();
#else
    // Without O_TRUNC nothing is emptied before its type is known, and without O_CREAT a vanished
    // name is an error, not a new file. O_NOCTTY keeps a terminal from becoming the controlling
    // one.
    handle_ = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (handle_ == kNone) return Fail();
    // The type of what was opened, not of what the name was at the start.
    struct stat info {};
    if (fstat(static_cast<int>(handle_), &info) != 0) return Fail();
    if (!S_ISREG(info.st_mode)) return true;
    if (!anyFile) {
        reason_ = "it is a regular file now, not the device or FIFO it was when the run began; left as it is";
        return false;
    }
    return ftruncate(static_cast<int>(handle_), 0) == 0 || Fail();
#endif
}

void FileSink::UseStandardOutput() {
    console_ = IsConsole(StandardStream::Output);
#if defined(_WIN32)
    handle_ = FromHandle(GetStdHandle(STD_OUTPUT_HANDLE));
#else
    handle_ = STDOUT_FILENO;
#endif
    // Standard output belongs to the process: with this false, Close and the destructor leave it
    // open.
    owned_ = false;
}

bool FileSink::EndWhereWritten() {
#if defined(_WIN32)
    return true;
#else
    const int handle = static_cast<int>(handle_);
    struct stat info {};
    const int flags = fcntl(handle, F_GETFL);
    // A pipe, a terminal or an appending descriptor has no tail to cut, and that is success, not
    // failure.
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || (flags & O_APPEND) != 0) return true;
    const off_t end = lseek(handle, 0, SEEK_CUR);
    // With 200 bytes written from the start over a file of 500, the offset is 200 and the file is
    // cut to 200. At an offset of 500 or more nothing is cut. Only a failed ftruncate gives false.
    return end < 0 || end >= info.st_size || ftruncate(handle, end) == 0 || Fail();
#endif
}

bool FileSink::Write(std::string_view bytes) {
    if (console_) return WriteConsoleText(StandardStream::Output, bytes) || Fail();
    while (!bytes.empty()) {
#if defined(_WIN32)
        DWORD done = 0;
        const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kChunk));
        if (!WriteFile(AsHandle(handle_), bytes.data(), chunk, &done, nullptr)) return Fail();
#else
        // A call may take fewer bytes than it was offered; the loop offers the rest again. 2.5 GiB
        // needs at least three calls.
        const ssize_t done = write(static_cast<int>(handle_), bytes.data(), std::min(bytes.size(), kChunk));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return Fail();
#endif
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

std::optional<FileIdentity> FileSink::Identity() const { return IdentityOfOpenFile(handle_); }

bool GiveFinalMode(const fs::path& temporary, const FileIdentity& made, std::intptr_t openHandle,
                   const OutputTarget& target, std::vector<std::string>& notes, std::string& reason) {
#if defined(_WIN32)
    // A new file has from its folder what a plain create there gives.
    if (target.Kind != TargetKind::ReplacedFile) return true;
    // Held open, it shares nothing: only its own handle reaches it.
    HANDLE handle = AsHandle(openHandle);
    // Only a handle opened here is closed here; one passed in stays with its caller, on failure
    // too.
    const bool reopened = openHandle == kNone;
    if (reopened)
        handle = CreateFileW(temporary.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    const auto failed = [&](DWORD code) {
        reason = std::system_category().message(static_cast<int>(code));
        if (reopened && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        return false;
    };
    if (handle == INVALID_HANDLE_VALUE) return failed(GetLastError());
    const auto found = IdentityOfOpenFile(FromHandle(handle));
    if (!found) return failed(GetLastError());
    // The name leads to another file by now, which must not get these permissions. No system call
    // failed, so an error code is chosen for the text.
    if (*found != made) return failed(ERROR_FILE_INVALID);
    const bool given = GivePermissions(FromHandle(handle), target, notes, reason);
    if (reopened) CloseHandle(handle);
    return given;
#else
    (void)openHandle;  // write-only, and perhaps closed already: opened again
    const int handle = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const auto failed = [&](int code) {
        reason = ErrorText(code);
        if (handle >= 0) close(handle);
        return false;
    };
    // errno is read as the argument, before the lambda's close can change it.
    if (handle < 0) return failed(errno);
    const auto found = IdentityOfOpenFile(handle);
    if (!found) return failed(errno);
    if (*found != made) return failed(ESTALE);
    if (!GivePermissions(handle, target, notes, reason)) {
        close(handle);
        return false;
    }
    if (close(handle) != 0) {
        reason = ErrorText(errno);
        return false;
    }
    return true;
#endif
}

bool FileSink::Finish() {
#if defined(_WIN32)
    return true;
#else
    // A lock belongs to the open file, not to one descriptor: the copy keeps
    // it while the original is closed.
    const int kept = fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return Fail();
    const bool closed = close(static_cast<int>(handle_)) == 0;
    // Fail reads errno, so the error of the close is put back after the bookkeeping. handle_ takes
    // the copy even when that close failed, so that Close still has a valid descriptor to give
    // back.
    const int error = errno;
    handle_ = kept;
    errno = error;
    return closed || Fail();
#endif
}

bool FileSink::LetGoBeforeRename() {
#if defined(_WIN32)
    Close();
    return true;
#else
    return false;
#endif
}

bool FileSink::Close() {
    if (handle_ == kNone || !owned_) return true;
    // Cleared before closing, so that a failed close is not tried again by the destructor on a
    // number that may by then belong to another file.
    const std::intptr_t handle = std::exchange(handle_, kNone);
#if defined(_WIN32)
    if (!CloseHandle(AsHandle(handle))) return Fail();
#else
    if (close(static_cast<int>(handle)) != 0) return Fail();
#endif
    return true;
}

bool FileSink::Fail() {
#if defined(_WIN32)
    reason_ = std::system_category().message(static_cast<int>(GetLastError()));
#else
    reason_ = ErrorText(errno);
#endif
    return false;
}

void RemoveFile(const fs::path& path) {
#if defined(_WIN32)
    DeleteFileW(path.c_str());
#else
    unlink(path.c_str());
#endif
}

void RemoveEmptyFolder(const fs::path& path) {
#if defined(_WIN32)
    RemoveDirectoryW(path.c_str());
#else
    rmdir(path.c_str());
#endif
}

bool RenameToNewName(const fs::path& from, const fs::path& to, bool& appeared, std::string& reason) {
    appeared = false;
#if defined(_WIN32)
    // Flags of 0 neither replace an existing file nor allow a copy to another volume.
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return true;
    const DWORD error = GetLastError();
    appeared = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    reason = std::system_category().message(static_cast<int>(error));
    return false;
#else
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL) {
        // This file system renames only by replacing: a second name instead,
        // which link() never gives over an existing file.
        if (link(from.c_str(), to.c_str()) == 0) {
            // The file is already whole under `to`, so the result is true whatever unlink gives.
            unlink(from.c_str());
            return true;
        }
    } else if (errno == EPERM || errno == ENOTSUP || errno == ENOSYS) {
        // Taken first, as building the strings below may change errno. A bare name such as out.csv
        // has no parent path, so the folder is told as ".".
        const std::string why = ErrorText(errno);
        const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
        reason = "the file system of " + folder.string() + " cannot rename without replacing (" + why + ")";
        return false;
    }
    // Reached with the errno of renameat2, or of link when that was tried; EEXIST means the same
    // from both.
    appeared = errno == EEXIST;
    reason = ErrorText(errno);
    return false;
#endif
}

}  // namespace wvad
