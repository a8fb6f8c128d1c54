// The record a run keeps in each folder it writes into, under a name of its
// own (.wvad-<16 hex digits>.journal), locked for as long as the run lives:
// what its commit renames there, so that the next run into the folder can
// finish a commit that was killed halfway. Its temporary files that no lock
// of their own marks (.wvad-<the journal's digits>-<16 hex digits>.tmp) are
// the run's while the journal is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program/output/output_folder.h"
#include "program/output/output_target.h"

namespace wvad {

struct JournalEntry {
    std::string Temporary;  // the new file's name until it is renamed
    std::string Target;
    FileIdentity Made;                // the new file
    std::string Backup;               // a second name of the file replaced; empty for a new target
    std::optional<FileIdentity> Old;  // the file replaced
};

class CommitJournal {
public:
    CommitJournal() = default;
    ~CommitJournal();
    CommitJournal(const CommitJournal&) = delete;
    CommitJournal& operator=(const CommitJournal&) = delete;

    // Makes a fresh journal in `folder`, locked. False where the folder has
    // no locks: the run then goes on as earlier versions did.
    bool Create(const OutputFolder& folder);
    bool Held() const { return handle_ != -1; }
    const std::string& Name() const { return name_; }
    std::intptr_t Handle() const { return handle_; }  // -1 unless held
    // A fresh name for an unheld temporary file, or a backup, of this run.
    std::string TemporaryName() const;
    static std::string BackupName();

    // Written in full before the first backup is made: `entries` of this
    // folder, and the whole set's journals (folder as an absolute path,
    // name), each under the digits `set`.
    bool Record(const std::vector<JournalEntry>& entries, const std::string& set,
                const std::vector<std::pair<std::string, std::string>>& members);
    static std::string SetName();
    // The commit is finished (or taken back): the journal goes.
    void Remove();

private:
    const OutputFolder* folder_ = nullptr;
    std::intptr_t handle_ = -1;  // the open journal, held
    std::string name_;
};

// What finishing the commits of killed runs in one folder did.
struct RecoveredFolder {
    std::size_t Finished = 0;     // killed commits finished
    std::size_t OtherFolders = 0;   // of those commits, finished in other folders
    std::size_t RolledForward = 0;  // targets that keep the new file
    std::size_t RolledBack = 0;     // targets given back their old file
    std::vector<std::string> Removed;    // leftovers: backups, temporary files, journals
    std::vector<std::string> LeftAlone;  // targets where another file stands
};

// With the folder's commit lock held: finishes the commit of each journal
// whose run is gone (every target to its new file where each new file of
// its set, in each of its folders, is in place, else every one back to its
// old file), checking each file by
// its identity before it is removed or renamed, then removes that run's
// backups, temporary files and journal. `own` is the caller's journal.
RecoveredFolder RecoverFolder(const OutputFolder& folder, const std::string& own);

}  // namespace wvad
