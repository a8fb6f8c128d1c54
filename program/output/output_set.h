// Every output of a run, appearing all together or not at all.
//
// Each file output is written to a temporary file of its own beside its
// target as soon as its content is ready; Commit renames them all into place
// once every one is complete. Streams (standard output, devices, FIFOs) are
// written at Commit, before the renames, since they cannot be taken back.
// Whatever is not committed is removed again, also on an interrupt.
//
// Each folder is opened once, and every name the run makes, renames or
// removes there is relative to it (OutputFolder). The commit holds each
// folder's lock, records what it renames in a journal that a later run
// finishes should this one be killed (CommitJournal), and takes back only
// files that are still the ones it put there.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "program/interrupt_cleanup.h"
#include "program/output/commit_journal.h"
#include "program/output/file_sink.h"
#include "program/output/leftover_files.h"
#include "program/output/output_folder.h"
#include "program/output/output_target.h"

namespace wvad {

// A write that failed: names the target and the reason.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A signal during the commit: every target was given back as it was. The
// run exits with `Status` (128 + the signal's number).
struct CommitInterrupted : OutputError {
    CommitInterrupted(const std::string& text, int status) : OutputError(text), Status(status) {}
    int Status;
};

class OutputSet {
public:
    OutputSet() = default;
    ~OutputSet();  // removes what was not committed, folders it made included
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Checks the target before anything is written and returns its number.
    // With `makeFolders`, missing folders on its path are made (and removed
    // again if the run fails). Raises UsageError, also for a target that an
    // earlier output of the set names already.
    std::size_t Add(const std::string& name, bool makeFolders = false);
    const OutputTarget& Target(std::size_t output) const { return outputs_[output]->Target; }
    std::size_t Size() const { return outputs_.size(); }

    // Once every target is added, before anything is written: removes from
    // the targets' folders the temporary files that runs stopped for good
    // left there, and returns notes for the person on what the run does that
    // they may not expect (those removals, a replaced file's other names).
    std::vector<std::string> Prepare();

    // Once per output, from any thread. Raises OutputError.
    void Write(std::size_t output, std::string content);
    // The same with the content in pieces, so that a long one is never held
    // whole for a file: `next` gives each piece in turn, empty at the end.
    // What it raises leaves no temporary file behind.
    void WriteInPieces(std::size_t output, const std::function<std::string_view()>& next);

    // From the thread that made the set, once every output is written.
    // Raises OutputError, leaving every target as it was (CommitInterrupted
    // after a signal). Returns notes on what could not be kept (a replaced
    // file's access list).
    std::vector<std::string> Commit();

    // For --verbose: where the run could not keep its usual guarantees (a
    // file system without locks), once Commit is done.
    const std::vector<std::string>& Remarks() const { return remarks_; }

private:
    // A folder that outputs go into, with the run's journal there.
    struct Folder {
        std::unique_ptr<OutputFolder> Opened;
        CommitJournal Journal;      // made when first needed
        CleanupEntry JournalEntry;  // removed on an interrupt before the commit
        CleanupEntry PinEntry;      // Windows: closed on an interrupt, before made folders go
        std::mutex JournalMaking;
        bool JournalTried = false;
    };

    struct Output {
        OutputTarget Target;
        Folder* Into = nullptr;        // for files
        std::string Leaf;              // the target's name in its folder
        std::string TemporaryLeaf;
        CleanupEntry Temporary;
        FileSink Sink;              // held open to the end: the lock on the temporary file
        HeldDescriptor Descriptor;  // taken: the temporary file is locked
        std::optional<FileIdentity> TemporaryIdentity;  // the file made under that name
        std::string Held;  // a stream's content until Commit
        bool Written = false;
    };

    void MakeFolders(const std::filesystem::path& folder);
    void MakeTemporary(Output& output);
    static void ForgetTemporary(Output& output, bool remove);
    Folder& FolderOf(const OutputTarget& target);
    static void MakeJournal(Folder& folder);
    void RenameAll();

    std::vector<std::unique_ptr<Output>> outputs_;
    std::map<std::filesystem::path, std::size_t> byPath_;  // to find two outputs on one file
    std::map<FileIdentity, std::size_t> byIdentity_;
    std::vector<std::unique_ptr<CleanupEntry>> folders_;  // made for the outputs
    std::map<FileIdentity, std::unique_ptr<Folder>> into_;  // in the order their locks are taken
    std::map<std::filesystem::path, Folder*> folderByPath_;
    std::vector<std::string> remarks_;
    bool committed_ = false;
};

}  // namespace wvad
