// The file sink on POSIX: descriptors, flock, renameat2.
#include "program/output/file_sink.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "system/console/console.h"
#include "program/error_text.h"
#include "program/output/file_permissions.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

// Equals what open returns on failure and what handle_ starts with, so one test covers both "never
// opened" and "could not open".
constexpr std::intptr_t kNone = -1;
constexpr std::size_t kChunk = std::size_t{1} << 30;

}  // namespace

FileSink::~FileSink() { Close(); }

bool FileSink::CreateNew(const fs::path& path, bool& taken) {
    // O_EXCL makes the test for an existing name and the making one step, so two runs cannot both
    // make the same file.
    handle_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    taken = handle_ == kNone && errno == EEXIST;
    owned_ = true;
    return handle_ != kNone || Fail();
}

bool FileSink::CreateNewIn(const OutputFolder& folder, const std::string& leaf, bool& taken) {
    // The path from Through leads into the folder, so the flags, `taken` and the reason are those
    // of CreateNew.
    return CreateNew(folder.Through(leaf), taken);
}

FileSink::LockResult FileSink::Lock(const fs::path& path) {
    const int handle = static_cast<int>(handle_);
    // Needs the file open from CreateNew. Busy is for a lock held elsewhere; an error such as
    // ENOLCK gives Unsupported.
    if (flock(handle, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Unsupported;
    // Locked, but perhaps only after another run removed it as a leftover.
    struct stat held {};
    struct stat named {};
    // lstat looks at the name itself: a link put there has its own inode and does not match, even
    // if it points to the locked file.
    if (fstat(handle, &held) != 0 || lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino)
        return LockResult::Busy;
    return LockResult::Locked;
}

bool FileSink::OpenStream(const fs::path& path, bool anyFile) {
    owned_ = true;
    // Opening a FIFO for writing waits here until some process opens it for reading.
    handle_ = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (handle_ == kNone) return Fail();
    // The type of what was opened, not of what the name was at the start.
    struct stat info {};
    // From here on a failure leaves the descriptor open in handle_, with owned_ set, so Close or
    // the destructor gives it back.
    if (fstat(static_cast<int>(handle_), &info) != 0) return Fail();
    if (!S_ISREG(info.st_mode)) return true;
    if (!anyFile) {
        reason_ = "it is a regular file now, not the device or FIFO it was when the run began; left as it is";
        return false;
    }
    return ftruncate(static_cast<int>(handle_), 0) == 0 || Fail();
}

void FileSink::UseStandardOutput() {
    console_ = IsConsole(StandardStream::Output);
    handle_ = STDOUT_FILENO;
    owned_ = false;
}

bool FileSink::EndWhereWritten() {
    const int handle = static_cast<int>(handle_);
    struct stat info {};
    const int flags = fcntl(handle, F_GETFL);
    // F_GETFL is asked because an appending descriptor writes at the end whatever its offset says,
    // so the offset does not show where the output stopped.
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || (flags & O_APPEND) != 0) return true;
    const off_t end = lseek(handle, 0, SEEK_CUR);
    // Bytes before the starting offset stay: begun at 100 with 50 written, a file of 400 ends at
    // 150.
    return end < 0 || end >= info.st_size || ftruncate(handle, end) == 0 || Fail();
}

bool FileSink::Write(std::string_view bytes) {
    if (console_) return WriteConsoleText(StandardStream::Output, bytes) || Fail();
    while (!bytes.empty()) {
        const ssize_t done = write(static_cast<int>(handle_), bytes.data(), std::min(bytes.size(), kChunk));
        // A signal came before any byte was written, so the same bytes are offered again.
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return Fail();
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// To be asked while the file is open: after Close, handle_ is kNone and leads to no file.
std::optional<FileIdentity> FileSink::Identity() const { return IdentityOfOpenFile(handle_); }

bool GiveFinalMode(const fs::path& temporary, const FileIdentity& made, std::intptr_t openHandle,
                   const OutputTarget& target, std::vector<std::string>& notes, std::string& reason) {
    (void)openHandle;  // write-only, and perhaps closed already: opened again
    // O_NOFOLLOW refuses a link under the temporary name, and the identity check below refuses any
    // other file put there.
    const int handle = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const auto failed = [&](int code) {
        reason = ErrorText(code);
        if (handle >= 0) close(handle);
        return false;
    };
    if (handle < 0) return failed(errno);
    const auto found = IdentityOfOpenFile(handle);
    if (!found) return failed(errno);
    // ESTALE stands for a name that now leads to a different file; no call has set errno for that.
    if (*found != made) return failed(ESTALE);
    if (!GivePermissions(handle, target, notes, reason)) {
        close(handle);
        return false;
    }
    // An error told only on closing still counts, since the permissions may not have been kept.
    if (close(handle) != 0) {
        reason = ErrorText(errno);
        return false;
    }
    return true;
}

bool FileSink::Finish() {
    // A lock belongs to the open file, not to one descriptor: the copy keeps
    // it while the original is closed.
    const int kept = fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return Fail();
    const bool closed = close(static_cast<int>(handle_)) == 0;
    const int error = errno;
    handle_ = kept;
    errno = error;
    return closed || Fail();
}

bool FileSink::LetGoBeforeRename() {
    // False tells the caller that the file is still open and locked.
    return false;
}

bool FileSink::Close() {
    // Makes a second Close harmless, and one on standard output does nothing.
    if (handle_ == kNone || !owned_) return true;
    const std::intptr_t handle = std::exchange(handle_, kNone);
    if (close(static_cast<int>(handle)) != 0) return Fail();
    return true;
}

bool FileSink::Fail() {
    reason_ = ErrorText(errno);
    return false;
}

void RemoveFile(const fs::path& path) {
    unlink(path.c_str());
}

void RemoveEmptyFolder(const fs::path& path) {
    // rmdir refuses a folder that still holds something, so no contents are lost.
    rmdir(path.c_str());
}

bool RenameToNewName(const fs::path& from, const fs::path& to, bool& appeared, std::string& reason) {
    appeared = false;
    // RENAME_NOREPLACE leaves the test and the rename to the kernel as one step; looking first
    // would let a file appear in between and be replaced.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL) {
        // This file system renames only by replacing: a second name instead,
        // which link() never gives over an existing file.
        if (link(from.c_str(), to.c_str()) == 0) {
            // Until this both names lead to the same file, so an interruption here loses no data.
            unlink(from.c_str());
            return true;
        }
    } else if (errno == EPERM || errno == ENOTSUP || errno == ENOSYS) {
        const std::string why = ErrorText(errno);
        const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
        reason = "the file system of " + folder.string() + " cannot rename without replacing (" + why + ")";
        return false;
    }
    appeared = errno == EEXIST;
    reason = ErrorText(errno);
    return false;
}

}  // namespace wvad
