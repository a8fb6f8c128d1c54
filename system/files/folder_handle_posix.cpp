// A folder handle on POSIX: a descriptor, and the *at calls relative to it.
#include "system/files/folder_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "system/paths/system_path.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

// Whether /proc/self/fd reaches open folders, which the path forms need.
bool ProcReachesDescriptors() {
    // The probe runs once, on the first call, and its answer holds for the life of the process.
    static const bool reaches = [] {
        struct stat viaProc {};
        struct stat root {};
        const int handle = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0) return false;
        // Device and inode must both match: a missing /proc fails the stat, and anything else
        // found at that path differs from the root folder.
        const bool same = stat(("/proc/self/fd/" + std::to_string(handle)).c_str(), &viaProc) == 0 &&
                          fstat(handle, &root) == 0 && viaProc.st_ino == root.st_ino && viaProc.st_dev == root.st_dev;
        close(handle);
        return same;
    }();
    return reaches;
}

}  // namespace

FolderHandle::FolderHandle(const fs::path& path) : path_(path) {
    // open refuses an empty path with ENOENT, so an empty one stands for the current folder.
    const fs::path opened = path.empty() ? fs::path(".") : path;
    handle_ = open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle_ < 0) {
        // Saved first, since building the message string may change errno.
        const int error = errno;
        throw std::system_error(error, std::generic_category(), opened.string());
    }
    // Read from the descriptor, not the path, so it describes the folder actually held even if the
    // path has since come to name another.
    identity_ = IdentityOfOpenFile(handle_);
}

FolderHandle::~FolderHandle() {
    // Closing the descriptor also lets go of a flock taken through it, so no Unlock is needed
    // before it.
    if (handle_ >= 0) close(handle_);
}

fs::path FolderHandle::Through(const std::string& leaf) const {
    if (handle_ >= 0 && ProcReachesDescriptors()) {
        // With descriptor 7 and leaf "a" this gives /proc/self/fd/7/a, which reaches the held
        // folder even after a rename. The path means this only in this process and while the
        // handle is open.
        const fs::path folder = "/proc/self/fd/" + std::to_string(handle_);
        return leaf.empty() ? folder : folder / leaf;
    }
    if (leaf.empty()) return path_.empty() ? fs::path(".") : path_;
    return SystemPath(path_ / leaf);
}

namespace {
// Reads errno, so it must directly follow the call whose result it is given.
std::error_code Done(bool succeeded) { return succeeded ? std::error_code() : std::error_code(errno, std::generic_category()); }
}  // namespace

std::error_code FolderHandle::Link(const std::string& from, const std::string& to) const {
    return Done(linkat(handle_, from.c_str(), handle_, to.c_str(), 0) == 0);
}

std::error_code FolderHandle::Rename(const std::string& from, const std::string& to) const {
    return Done(renameat(handle_, from.c_str(), handle_, to.c_str()) == 0);
}

std::error_code FolderHandle::RenameNoReplace(const std::string& from, const std::string& to) const {
    // The check for an existing name and the rename are one step in the kernel, so no other
    // process can slip a file in between.
    if (renameat2(handle_, from.c_str(), handle_, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // An existing `to` gives EEXIST and returns here; EINVAL alone goes on to the link.
    if (errno != EINVAL) return Done(false);
    // This file system renames only by replacing: a second name instead,
    // which linkat never gives over an existing file.
    if (linkat(handle_, from.c_str(), handle_, to.c_str(), 0) != 0)
        return errno == EPERM ? std::make_error_code(std::errc::not_supported) : Done(false);
    // The old name goes only once the new one stands, so the file is never without a name.
    unlinkat(handle_, from.c_str(), 0);
    return {};
}

std::error_code FolderHandle::Remove(const std::string& leaf) const {
    // Without AT_REMOVEDIR a folder is refused.
    return Done(unlinkat(handle_, leaf.c_str(), 0) == 0);
}

int FolderHandle::Open(const std::string& leaf, bool create) const {
    // With `create`, O_EXCL makes an existing name fail rather than open. O_NOFOLLOW refuses a
    // symbolic link as the leaf, and O_NONBLOCK keeps the open from waiting on a special file.
    const int flags = O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    return openat(handle_, leaf.c_str(), flags, 0600);
}

std::optional<FileIdentity> FolderHandle::IdentityOf(const std::string& leaf) const {
    struct stat info {};
    // A symbolic link is identified as itself, not as its target.
    if (fstatat(handle_, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::uintmax_t FolderHandle::LinkCount(const std::string& leaf) const {
    struct stat info {};
    if (fstatat(handle_, leaf.c_str(), &info, 0) != 0) return 0;
    return static_cast<std::uintmax_t>(info.st_nlink);
}

std::optional<std::uint32_t> FolderHandle::OwnerOf(const std::string& leaf) const {
    struct stat info {};
    if (fstatat(handle_, leaf.c_str(), &info, 0) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(info.st_uid);
}

std::vector<std::string> FolderHandle::Names() const {
    std::vector<std::string> names;
    // A fresh open has its own read position, so each listing starts at the beginning, and
    // closedir can close it without touching handle_.
    const int copy = openat(handle_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return names;
    DIR* entries = fdopendir(copy);
    if (entries == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds.
        close(copy);
        return names;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(entries);
    return names;
}

// EINVAL means that the file system cannot sync a folder, which counts as done.
bool FolderHandle::Sync() const { return fsync(handle_) == 0 || errno == EINVAL; }

bool FolderHandle::StickyKeeps(std::uint32_t fileOwner) const {
    struct stat folder {};
    if (fstat(handle_, &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return false;
    const uid_t user = geteuid();
    // In a sticky folder an entry can be renamed or removed by its owner, the folder's owner or a
    // privileged user. For user 1000 in a folder of user 0, a file of user 1001 gives true and one
    // of user 1000 gives false.
    return user != 0 && folder.st_uid != user && fileOwner != user;
}

FolderHandle::LockResult FolderHandle::Lock(const std::function<void()>& waiting,
                                            const std::function<bool()>& giveUp) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool told = false;
    // Tried without blocking, so that giveUp is asked between tries.
    while (flock(handle_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return LockResult::Unsupported;
        if (giveUp && giveUp()) return LockResult::GaveUp;
        // `waiting` is called at most once, and not for a lock that comes within the first second.
        if (!told && Clock::now() - start >= std::chrono::seconds(1)) {
            told = true;
            if (waiting) waiting();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    locked_ = true;
    return LockResult::Locked;
}

void FolderHandle::Unlock() {
    if (!locked_) return;
    flock(handle_, LOCK_UN);
    locked_ = false;
}

}  // namespace wvad
