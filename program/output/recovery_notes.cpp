/*
 * Cleans up after stopped runs, folder by folder, and words the results as notes.
 * RecoverOutputFolder gathers the folders and passes them one at a time to RecoverWithNotes, which
 * asks for the folder's lock, finishes halted commits, sweeps up leftovers, unlocks and returns
 * its notes. Apart from the waiting message on standard error nothing is printed here; the notes
 * go back to the caller.
 */
#include "program/output/recovery_notes.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "system/paths/system_path.h"
#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/output/commit_journal.h"
#include "program/output/leftover_files.h"
#include "program/usage_error.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

// Names at most three and counts the rest: five names give "a, b, c and 2 more", three give no
// count, and an empty list gives an empty string.
std::string Listed(const std::vector<std::string>& names) {
    std::string listed;
    for (std::size_t shown = 0; shown < names.size() && shown < 3; ++shown) listed += (shown ? ", " : "") + ShownName(names[shown]);
    if (names.size() > 3) listed += " and " + std::to_string(names.size() - 3) + " more";
    return listed;
}

}  // namespace

void TellWaitingForLock(const OutputFolder& folder) {
    // Flushed at once, because the run goes on waiting after this line and the person should see
    // why.
    std::cerr << "wvad: waiting for another run to finish writing into " << folder.Shown() << '\n' << std::flush;
}

std::vector<std::string> RecoverWithNotes(OutputFolder& folder, const std::string& ownJournal) {
    std::vector<std::string> notes;
    // The result is kept so that Unlock below is called only for a lock this call obtained.
    const bool locked = folder.Lock([&] { TellWaitingForLock(folder); }) == OutputFolder::LockResult::Locked;
    const std::string shown = folder.Shown();
    const RecoveredFolder recovered = RecoverFolder(folder, ownJournal);
    // A finished commit and the files removed with it share one note; the other branch tells of
    // removed files only when no commit was finished, so they are not told twice.
    if (recovered.Finished != 0) {
        std::string done = "note: finished in " + shown +
                           (recovered.OtherFolders == 0 ? std::string()
                                                        : " (and " + std::to_string(recovered.OtherFolders) +
                                                              " other folders of the same commit)") +
                           " the commit of " +
                           (recovered.Finished == 1 ? std::string("a run")
                                                    : std::to_string(recovered.Finished) + " runs") +
                           " stopped before its end: ";
        const auto files = [](std::size_t count) {
            return std::to_string(count) + (count == 1 ? " file" : " files");
        };
        // The cases are tried in order: files rolled forward, then files put back, and with both
        // counts at zero the commit had not yet touched a target.
        if (recovered.RolledForward != 0)
            done += "the new " + files(recovered.RolledForward) + " kept (every one was in place)";
        else if (recovered.RolledBack != 0)
            done += files(recovered.RolledBack) +
                    (recovered.RolledBack == 1 ? " put back as it was" : " put back as they were");
        else
            done += "no target had been changed yet";
        notes.push_back(done + "; removed " + std::to_string(recovered.Removed.size()) + " files it left: " +
                        Listed(recovered.Removed));
    } else if (!recovered.Removed.empty()) {
        notes.push_back("note: removed " + std::to_string(recovered.Removed.size()) +
                        " temporary files from " + shown + " that a run stopped before its end left there: " +
                        Listed(recovered.Removed));
    }
    for (const std::string& name : recovered.LeftAlone)
        notes.push_back("note: " + shown + "/" + ShownName(name) +
                        ": left as it is: another file stands there than the one a stopped run put there");
    // Comes before Unlock, so that a lock obtained above covers this sweep as well as the
    // recovery.
    const ReclaimedFiles reclaimed = ReclaimLeftovers(folder.Through(""));
    if (locked) folder.Unlock();
    if (reclaimed.Files != 0)
        notes.push_back("note: removed " + std::to_string(reclaimed.Files) +
                        (reclaimed.Files == 1 ? " temporary file" : " temporary files") + " (" +
                        std::to_string(reclaimed.Bytes) + " bytes) from " + shown +
                        " that a run stopped before its end left there, locked by no run: " +
                        Listed(reclaimed.Names));
    return notes;
}

std::vector<std::string> RecoverOutputFolder(const std::string& name, bool subfolders) {
    const fs::path path = Utf8Path(name);
    std::error_code error;
    // The status alone decides, so a plain file is refused here, before any folder is locked or
    // changed.
    if (!fs::is_directory(SystemStatus(path, error))) throw UsageError(ShownName(name) + ": is not a folder");
    // The whole list is gathered before the first recovery, so files removed later cannot disturb
    // the directory walk. The named folder comes first, and is the only one without subfolders.
    std::vector<fs::path> folders{path};
    // As -r mirrors them: the subfolders themselves, no link followed.
    if (subfolders)
        for (fs::recursive_directory_iterator entries(path, error), end; !error && entries != end;
             entries.increment(error))
            if (entries->is_directory(error) && !entries->is_symlink(error)) folders.push_back(entries->path());
    std::vector<std::string> notes;
    for (const fs::path& each : folders) {
        OutputFolder folder(each, name);
        // The empty string stands for no journal: this command has no commit of its own in the
        // folder.
        const std::vector<std::string> done = RecoverWithNotes(folder, std::string());
        notes.insert(notes.end(), done.begin(), done.end());
    }
    // Added only when no folder gave a note, so the returned list is never empty.
    if (notes.empty()) notes.push_back("note: " + name + ": nothing left there by a stopped run");
    return notes;
}

}  // namespace wvad
