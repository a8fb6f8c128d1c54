// A file open for writing, made only where nothing is, and the reason when a
// step fails (a thread-safe text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/output/output_folder.h"
#include "program/output/output_target.h"

namespace wvad {

class FileSink {
public:
    FileSink() = default;
    ~FileSink();  // closes what it opened
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Makes `path` only where nothing is, not even a link: O_CREAT|O_EXCL|
    // O_NOFOLLOW, CREATE_NEW on Windows. `taken` tells a name in use (worth
    // another try) from any other failure.
    bool CreateNew(const std::filesystem::path& path, bool& taken);
    // The same for `leaf` in `folder`, named relative to its handle (on
    // POSIX through its /proc path).
    bool CreateNewIn(const OutputFolder& folder, const std::string& leaf, bool& taken);
    // Locks the file just made at `path`, before its first byte, for as long
    // as it stays open (flock; on Windows the handle made shares nothing and
    // is the lock). Busy: another run took it for a leftover in the instant
    // before, and removes it. Unsupported: the file system has no locks.
    enum class LockResult { Locked, Busy, Unsupported };
    LockResult Lock(const std::filesystem::path& path);
    // An existing device or FIFO, written where it is. A regular file found
    // there once open is emptied and written in place only with `anyFile`
    // (the name of an open descriptor); else it was put there while the run
    // went on, and is left as it is.
    bool OpenStream(const std::filesystem::path& path, bool anyFile);
    void UseStandardOutput();
    // Once written through standard output named as a descriptor
    // (/dev/stdout): a regular file behind it ends where the writing did, as
    // one opened anew by that name is emptied, so no old tail stays after
    // the CSV; one open for appending (>> log) is never cut.
    bool EndWhereWritten();

    bool Write(std::string_view bytes);
    // The open file's own identity, to find it again by its name.
    std::optional<FileIdentity> Identity() const;
    // The writing is done: a write error that the system tells only on
    // closing (NFS) is told now, yet the file stays open, and so locked,
    // until Close.
    bool Finish();
    bool Close();
    // Just before the file is renamed into place. On Windows a file held
    // open sharing nothing cannot be renamed, so it is closed (true); POSIX
    // keeps it, and its lock, through the rename.
    bool LetGoBeforeRename();
    std::intptr_t Handle() const { return handle_; }

    const std::string& Reason() const { return reason_; }

private:
    bool Fail();

    std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
    bool owned_ = false;
    bool console_ = false;  // standard output is a Windows console: text, not bytes
    std::string reason_;
};

// Removal that a cleanup hold may do: no allocation, no exception.
void RemoveFile(const std::filesystem::path& path);
void RemoveEmptyFolder(const std::filesystem::path& path);

// A new file is made readable and writable by its owner alone (CreateNew).
// Just before it takes its target's name it gets the owner, group and
// permissions it keeps (GivePermissions): a replaced file's own, or what a
// file made now would get; `notes` tells what could not be kept. The file is
// reached through `openHandle` where that is open (Windows: a file held open
// shares nothing), else opened again without following a link, and must be
// the very file `made` is.
bool GiveFinalMode(const std::filesystem::path& temporary, const FileIdentity& made, std::intptr_t openHandle,
                   const OutputTarget& target, std::vector<std::string>& notes, std::string& reason);

// Gives the complete file `from` the name `to`, which was free when the run
// was planned: never over a file that appeared there since (`appeared` then
// tells it). Where the file system cannot rename without replacing, a second
// link is made and the first name removed; where it cannot do that either,
// the reason names it.
bool RenameToNewName(const std::filesystem::path& from, const std::filesystem::path& to, bool& appeared,
                     std::string& reason);

}  // namespace wvad
