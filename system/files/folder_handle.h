// A folder opened once: every file made, linked, renamed or removed there is
// named relative to that handle, so a folder swapped for a link meanwhile
// changes nothing done in it. On Windows names are joined to the folder's
// path, which the folder held open without shared removal keeps to it.
// Names of files are UTF-8 text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "system/files/file_identity.h"

namespace wvad {

class FolderHandle {
public:
    // Opens `path` (links followed). Raises std::system_error where it
    // cannot be opened.
    explicit FolderHandle(const std::filesystem::path& path);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    const std::optional<FileIdentity>& Identity() const { return identity_; }
    bool Pinned() const { return handle_ >= 0; }
    // Windows: the handle that keeps the folder where it is, which must be
    // closed before the folder can be removed; -1 elsewhere.
    std::intptr_t PinHandle() const { return pin_; }

    // A path that reaches `leaf` through the handle (/proc/self/fd/N/leaf)
    // for the calls that take paths (and the interrupt handler); the joined
    // path where the system has none.
    std::filesystem::path Through(const std::string& leaf) const;

    // Each returns the system's error, none on success. No link is
    // followed in the last name.
    std::error_code Link(const std::string& from, const std::string& to) const;
    std::error_code Rename(const std::string& from, const std::string& to) const;
    std::error_code RenameNoReplace(const std::string& from, const std::string& to) const;
    std::error_code Remove(const std::string& leaf) const;
    // Opens `leaf` for reading and writing, O_CREAT|O_EXCL with `create`;
    // -1 with errno set on failure.
    int Open(const std::string& leaf, bool create) const;
#if defined(_WIN32)
    // `leaf` opened with `access` (a Windows access mask), sharing nothing,
    // no link followed: the handle, or -1 with `error` set.
    enum class Making { Existing, New, NewHidden };
    std::intptr_t OpenUnshared(const std::string& leaf, std::uint32_t access, Making making,
                               std::error_code& error) const;
#endif
    std::optional<FileIdentity> IdentityOf(const std::string& leaf) const;
    std::uintmax_t LinkCount(const std::string& leaf) const;  // 0 if it cannot tell
    std::optional<std::uint32_t> OwnerOf(const std::string& leaf) const;
    std::vector<std::string> Names() const;
    // The folder's entries made so far written to the disk (fsync); true on Windows.
    bool Sync() const;

    // Whether the folder is sticky and so keeps a file of `fileOwner` from
    // this user: only the file's owner, the folder's or root may replace it.
    bool StickyKeeps(std::uint32_t fileOwner) const;

    // The exclusive lock that runs take for their commit phase (flock on
    // the folder's descriptor, which leaves no file). `waiting` is called
    // once if the lock is not had within a second; `giveUp` is asked while
    // it waits. Unsupported where the file system has no such locks.
    enum class LockResult { Locked, Unsupported, GaveUp };
    LockResult Lock(const std::function<void()>& waiting, const std::function<bool()>& giveUp = {});
    void Unlock();

private:
    std::filesystem::path path_;
    std::optional<FileIdentity> identity_;
    int handle_ = -1;
    bool locked_ = false;
    // Windows: the folder held open sharing no removal, so that no one can
    // rename it (or a folder above it) while the run goes on, and the lock
    // file held while the commit goes on.
    std::intptr_t pin_ = -1;
    std::intptr_t lockFile_ = -1;
};

}  // namespace wvad
