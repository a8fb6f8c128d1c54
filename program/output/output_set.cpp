#include "program/output/output_set.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include <iostream>

#include "system/paths/system_path.h"
#include "program/error_text.h"
#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/output/commit_faults.h"
#include "program/output/file_sink.h"
#include "program/output/recovery_notes.h"
#include "program/usage_error.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

// Bounds both the search for a free temporary name and that for a free backup name.
constexpr int kNameAttempts = 100;

// Works on the text of the path alone: a/../b.csv becomes b.csv in the current folder, and links
// are not resolved. If no absolute path can be had, the given one is normalized instead.
fs::path Normal(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

}  // namespace

OutputSet::~OutputSet() {
    CleanupHold hold;
    for (auto& [identity, folder] : into_) hold.Leave(folder->PinEntry);
    if (committed_) return;
    for (auto& output : outputs_) {
        if (!output->Temporary.Entered) continue;
        output->Temporary.OpenHandle = -1;
        output->Sink.Close();
        RemoveFile(output->Temporary.Path);
        hold.Leave(output->Temporary);
    }
    for (auto& [identity, folder] : into_) {
        folder->JournalEntry.OpenHandle = -1;
        folder->Journal.Remove();
        hold.Leave(folder->JournalEntry);
    }
    into_.clear();  // on Windows the folders are let go, so that those made can be removed
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
        RemoveEmptyFolder((*folder)->Path);  // only if nothing else came into it
        hold.Leave(**folder);
    }
}

void OutputSet::MakeFolders(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code error;
    const auto status = SystemStatus(folder, error);
    if (fs::is_directory(status)) return;
    if (fs::exists(status))
        throw UsageError(folder.string() + ": is a file, not a folder; the outputs cannot go into it");
    MakeFolders(folder.parent_path());
    auto entry = std::make_unique<CleanupEntry>();
    entry->Path = SystemPath(folder);
    entry->Folder = true;
    CleanupHold hold;
    if (!fs::create_directory(entry->Path, error)) {
        if (error) throw UsageError("cannot create " + ShownName(Utf8Name(folder)) + ": " + error.message());
        if (!fs::is_directory(SystemStatus(folder, error)))
            throw UsageError("cannot create " + ShownName(Utf8Name(folder)) + ": not a directory");
        return;
    }
    hold.Enter(*entry);
    folders_.push_back(std::move(entry));
}

std::size_t OutputSet::Add(const std::string& name, bool makeFolders) {
    if (makeFolders) MakeFolders(Utf8Path(name).parent_path());
    auto output = std::make_unique<Output>();
    output->Target = InspectTarget(name);
    const OutputTarget& target = output->Target;
    const std::size_t number = outputs_.size();
    // Standard output has no path; "-" twice is one file by the key "-".
    // Paths as the file system compares them: on Windows, blind to letter case.
    const fs::path key =
        target.Kind == TargetKind::StandardOutput ? fs::path("-") : Utf8Path(FileNameKey(Utf8Name(Normal(target.Path))));
    std::optional<std::size_t> earlier;
    if (const auto found = byPath_.find(key); found != byPath_.end()) earlier = found->second;
    if (target.Identity && !earlier)
        if (const auto found = byIdentity_.find(*target.Identity); found != byIdentity_.end()) earlier = found->second;
    if (earlier) {
        const std::string& other = outputs_[*earlier]->Target.Name;
        throw UsageError(target.Name + ": two outputs of the run would both write it" +
                         (other != target.Name ? " (as " + other + ")" : std::string()));
    }
    if (target.Kind == TargetKind::NewFile || target.Kind == TargetKind::ReplacedFile) {
        output->Into = &FolderOf(target);
        output->Leaf = Utf8Name(target.Path.filename());
        std::string reason;
        // A backup or a link made here that the run could not remove again
        // would outlast it: refused before anything is made.
        if (target.Kind == TargetKind::ReplacedFile && target.Owner &&
            !output->Into->Opened->MayReplace(target.Owner->User, reason))
            throw UsageError(name + ": cannot replace it: " + reason);
    }
    byPath_.emplace(key, number);
    if (target.Identity) byIdentity_.emplace(*target.Identity, number);
    outputs_.push_back(std::move(output));
    return outputs_.size() - 1;
}

OutputSet::Folder& OutputSet::FolderOf(const OutputTarget& target) {
    // Opened once per path as given (a run of thousands of outputs names a
    // few folders), and kept once per folder however it is named.
    const fs::path path = target.Path.parent_path();
    if (const auto named = folderByPath_.find(path); named != folderByPath_.end()) return *named->second;
    auto opened = std::make_unique<OutputFolder>(path, target.Name);
    const FileIdentity identity = opened->Identity().value_or(FileIdentity{0, into_.size()});
    auto& folder = into_[identity];
    if (!folder) {
        folder = std::make_unique<Folder>();
        folder->Opened = std::move(opened);
        if (folder->Opened->PinHandle() != -1) {
            folder->PinEntry.Folder = true;  // no path: only the handle is closed
            folder->PinEntry.OpenHandle = folder->Opened->PinHandle();
            CleanupHold hold;
            hold.Enter(folder->PinEntry);
        }
    }
    folderByPath_.emplace(path, folder.get());
    return *folder;
}

void OutputSet::MakeJournal(Folder& folder) {
    const std::lock_guard<std::mutex> making(folder.JournalMaking);
    if (std::exchange(folder.JournalTried, true)) return;
    CleanupHold hold;
    if (!folder.Journal.Create(*folder.Opened)) return;
    folder.JournalEntry.Path = folder.Opened->Through(folder.Journal.Name());
#if defined(_WIN32)
    folder.JournalEntry.OpenHandle = folder.Journal.Handle();  // shares nothing: closed before it is removed
#endif
    hold.Enter(folder.JournalEntry);
}

std::vector<std::string> OutputSet::Prepare() {
    std::vector<std::string> notes;
    for (auto& [identity, folder] : into_) {
        const std::vector<std::string> recovered = RecoverWithNotes(*folder->Opened, folder->Journal.Name());
        notes.insert(notes.end(), recovered.begin(), recovered.end());
    }
    const bool recovered = !notes.empty();
    for (auto& output : outputs_) {
        OutputTarget& target = output->Target;
        if (target.Kind != TargetKind::ReplacedFile) continue;
        // Counted again where a stopped run's second names may have gone.
        if (const std::uintmax_t links = recovered ? output->Into->Opened->LinkCount(output->Leaf) : 0; links != 0)
            target.Links = links;
        // Renaming gives the new file this name alone; writing in place for
        // the others' sake would give up the promise that a failed run
        // leaves the file as it was.
        if (target.Links > 1) {
            const std::uintmax_t others = target.Links - 1;
            notes.push_back("note: " + target.Name + ": the file has " + std::to_string(others) +
                            (others == 1 ? " other name (a hard link), which keeps" : " other names (hard links), which keep") +
                            " the old contents; only this name gets the new file");
        }
    }
    return notes;
}

void OutputSet::Write(std::size_t number, std::string content) {
    // Other threads may be here for other outputs. Nothing in the writing resizes outputs_, so
    // every Add must be over before the first Write.
    Output& output = *outputs_[number];
    if (output.Target.Kind == TargetKind::Stream || output.Target.Kind == TargetKind::StandardOutput) {
        output.Held = std::move(content);
        output.Written = true;
        return;
    }
    // Hands over the content once and then an empty piece, which ends the loop. Empty content ends
    // it at once and still makes an empty file.
    bool given = false;
    WriteInPieces(number, [&]() -> std::string_view {
        if (given) return {};
        given = true;
        return content;
    });
}

void OutputSet::WriteInPieces(std::size_t number, const std::function<std::string_view()>& next) {
    Output& output = *outputs_[number];
    const OutputTarget& target = output.Target;
    if (target.Kind == TargetKind::Stream || target.Kind == TargetKind::StandardOutput) {
        // Gathered in a local string, so if next throws, the output stays unwritten and holds no
        // partial text.
        std::string held;
        for (std::string_view piece = next(); !piece.empty(); piece = next()) held += piece;
        output.Held = std::move(held);
        output.Written = true;
        return;
    }
    MakeTemporary(output);
    FileSink& sink = output.Sink;
    const auto removeTemporary = [&] {
        ForgetTemporary(output, true);
        output.Descriptor.GiveBack();
    };
    bool complete = true;
    try {
        for (std::string_view piece = next(); complete && !piece.empty(); piece = next())
            complete = sink.Write(piece);
    } catch (...) {
        removeTemporary();
        throw;
    }
    output.TemporaryIdentity = sink.Identity();
    // Commit uses the identity without testing it, so a file whose identity cannot be read counts
    // as a failed write here.
    complete = complete && output.TemporaryIdentity.has_value();
    // Saved now because finishing or closing the sink may change its reason; an earlier failure is
    // the one to report.
    const std::string reason = sink.Reason();
    // Kept open while locked; one under a name that no run reclaims gains
    // nothing by being held, and is closed as before.
    bool finished = true;
    if (output.Descriptor.Taken()) {
        finished = sink.Finish();
    } else {
        CleanupHold hold;
        output.Temporary.OpenHandle = -1;
        finished = sink.Close();
    }
    if (!finished || !complete) {
        const std::string told = complete ? sink.Reason() : reason;
        removeTemporary();
        throw OutputError("cannot write " + target.Name + ": " + told);
    }
    output.Written = true;
}

void OutputSet::MakeTemporary(Output& output) {
    const OutputTarget& target = output.Target;
    const auto failed = [&](const std::string& reason) {
        return OutputError("cannot write " + target.Name + ": " + reason);
    };
    TemporaryKind kind = output.Descriptor.Take() ? TemporaryKind::Locked : TemporaryKind::Unlocked;
    Folder& folder = *output.Into;
    if (kind == TemporaryKind::Unlocked) MakeJournal(folder);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // An unheld one is named after the run's journal, whose lock tells
        // the next run whether it is a leftover.
        output.TemporaryLeaf = kind == TemporaryKind::Unlocked && folder.Journal.Held()
                                   ? folder.Journal.TemporaryName()
                                   : TemporaryNameBeside(target.Path, kind).filename().string();
        output.Temporary.Path = folder.Opened->Through(output.TemporaryLeaf);
        {
            bool taken = false;
            CleanupHold hold;
            if (!output.Sink.CreateNewIn(*folder.Opened, output.TemporaryLeaf, taken)) {
                if (!taken) throw failed(output.Sink.Reason());
                continue;
            }
            output.Temporary.OpenHandle = output.Sink.Handle();
            hold.Enter(output.Temporary);
        }
        if (kind == TemporaryKind::Unlocked) return;
        switch (output.Sink.Lock(output.Temporary.Path)) {
            case FileSink::LockResult::Locked:
                return;
            case FileSink::LockResult::Busy:  // the other run removes it
                ForgetTemporary(output, false);
                break;
            case FileSink::LockResult::Unsupported:  // a name that no run reclaims instead
                ForgetTemporary(output, true);
                output.Descriptor.GiveBack();
                kind = TemporaryKind::Unlocked;
                MakeJournal(folder);
                break;
        }
    }
    throw failed("no free temporary name in its folder");
}

void OutputSet::ForgetTemporary(Output& output, bool remove) {
    CleanupHold hold;
    output.Temporary.OpenHandle = -1;
    output.Sink.Close();
    if (remove) RemoveFile(output.Temporary.Path);
    // Leaves last, so the file stays listed until it has been removed.
    hold.Leave(output.Temporary);
}

std::vector<std::string> OutputSet::Commit() {
    for (const auto& output : outputs_)
        if (!output->Written) throw OutputError("cannot write " + output->Target.Name + ": nothing was made for it");
    // Each temporary file is its owner's alone until now, with every output
    // complete; a failure here still leaves everything as it was.
    std::vector<std::string> notes;
    for (const auto& output : outputs_) {
        std::string reason;
        if (output->Temporary.Entered && !GiveFinalMode(output->Temporary.Path, *output->TemporaryIdentity,
                                                        output->Sink.Handle(), output->Target, notes, reason))
            throw OutputError("cannot write " + output->Target.Name + ": " + reason);
    }
    // Streams first: they cannot be taken back, and a failure there must
    // still leave every file as it was.
    const auto standardOutput = StandardOutputIdentity();
    for (auto& output : outputs_) {
        const OutputTarget& target = output->Target;
        if (target.Kind != TargetKind::Stream && target.Kind != TargetKind::StandardOutput) continue;
        FileSink sink;
        bool open = true;
        // /dev/stdout names the descriptor; its file ends with what is written.
        const bool named = target.Kind == TargetKind::Stream && target.NamesDescriptor;
        const bool standard =
            target.Kind == TargetKind::StandardOutput || (target.Identity && target.Identity == standardOutput);
        if (standard) {
            sink.UseStandardOutput();
        } else {
            open = sink.OpenStream(target.Path, target.NamesDescriptor);
        }
        const std::string name = target.Kind == TargetKind::StandardOutput ? "standard output" : target.Name;
        if (!open || !sink.Write(output->Held) || (standard && named && !sink.EndWhereWritten()) || !sink.Close())
            throw OutputError("cannot write " + name + ": " + sink.Reason());
        std::string().swap(output->Held);
    }
    RenameAll();
    committed_ = true;
    return notes;
}

void OutputSet::RenameAll() {
    struct Step {
        Output* Made;
        JournalEntry Entry;
        bool Linked = false;   // the backup is there
        bool Renamed = false;  // the new file is in place
    };
    std::vector<Step> steps;
    for (auto& output : outputs_) {
        if (!output->Temporary.Entered) continue;
        if (output->Sink.LetGoBeforeRename()) {
            CleanupHold hold;
            output->Temporary.OpenHandle = -1;
        }
        Step step{output.get(), {}};
        step.Entry.Temporary = output->TemporaryLeaf;
        step.Entry.Target = output->Leaf;
        step.Entry.Made = *output->TemporaryIdentity;
        steps.push_back(std::move(step));
    }
    if (steps.empty()) return;

    CommitSignals signals;
    std::string failure;  // why the commit is taken back
    const auto stopping = [&] { return !failure.empty() || CommitSignals::Pending() != 0; };
    // One fixed order, by identity, so that two runs never wait for each other.
    std::vector<OutputFolder*> locked;
    for (auto& [identity, folder] : into_) {
        MakeJournal(*folder);
        const auto result = folder->Opened->Lock([&, shown = folder.get()] { TellWaitingForLock(*shown->Opened); },
                                                 [] { return CommitSignals::Pending() != 0; });
        if (result == OutputFolder::LockResult::GaveUp) break;
        if (result == OutputFolder::LockResult::Locked)
            locked.push_back(folder->Opened.get());
        else
            remarks_.push_back(folder->Opened->Shown() +
                               ": its file system has no locks; another run's commit into it may interleave with this one");
#if defined(_WIN32)
        constexpr const char* kWhyNoJournal = "(its folder could not be held open)";
#else
        constexpr const char* kWhyNoJournal = "(its file system has no locks)";
#endif
        if (!folder->Journal.Held())
            remarks_.push_back(folder->Opened->Shown() + ": no journal there " + kWhyNoJournal +
                               ": a run killed in its commit leaves it half done");
        CleanupHold hold;
        hold.Leave(folder->JournalEntry);  // from now on the next run finishes what this one leaves
    }
    // What each folder's journal records, before the first backup.
    if (!stopping()) {
        std::map<Folder*, std::vector<JournalEntry>> byFolder;
        for (Step& step : steps) {
            const Output& output = *step.Made;
            if (output.Target.Kind == TargetKind::ReplacedFile) {
                step.Entry.Backup = CommitJournal::BackupName();
                step.Entry.Old = output.Into->Opened->IdentityOf(output.Leaf);
            }
            byFolder[output.Into].push_back(step.Entry);
        }
        // Each journal names every other, so that the next run finishes the
        // set as one.
        const std::string set = CommitJournal::SetName();
        std::vector<std::pair<std::string, std::string>> members;
        for (auto& [folder, entries] : byFolder) {
            std::error_code ignored;
            if (folder->Journal.Held())
                members.emplace_back(
                    Utf8Name(fs::absolute(folder->Opened->Path().empty() ? fs::path(".") : folder->Opened->Path(),
                                          ignored)
                                 .lexically_normal()),
                    folder->Journal.Name());
        }
        for (auto& [folder, entries] : byFolder)
            if (folder->Journal.Held() && !folder->Journal.Record(entries, set, members))
                failure = "cannot write the journal in " + folder->Opened->Shown() + ": " + ErrorText(errno);
    }
    for (Step& step : steps) {
        if (stopping() || step.Entry.Backup.empty()) continue;
        if (CommitFault("link")) failure = "a fault put in by a test";
        const OutputFolder& folder = *step.Made->Into->Opened;
        const std::error_code error = stopping() ? std::error_code() : folder.Link(step.Entry.Target, step.Entry.Backup);
        step.Linked = !stopping() && !error;
        // Without a second name (no links here) there is no way back for it.
        if (error == std::errc::file_exists) failure = "no free temporary name in its folder";
    }
    const Output* failed = nullptr;
    for (Step& step : steps) {
        if (stopping()) break;
        Output& output = *step.Made;
        if (CommitFault("rename")) {
            failure = "a fault put in by a test";
            failed = &output;
            break;
        }
        const OutputFolder& folder = *output.Into->Opened;
        std::error_code error;
        if (output.Target.Kind == TargetKind::NewFile) {
            // A file that appeared there while the run went on is someone
            // else's: it is neither replaced nor, on a rollback, removed.
            error = folder.RenameNoReplace(step.Entry.Temporary, step.Entry.Target);
            if (error == std::errc::file_exists)
                failure = "a file appeared there while the run went on; it is left as it is";
            else if (error == std::errc::operation_not_permitted || error == std::errc::not_supported ||
                     error == std::errc::function_not_supported)
                failure = "the file system of " + folder.Shown() + " cannot rename without replacing (" +
                          error.message() + ")";
        } else {
            error = folder.Rename(step.Entry.Temporary, step.Entry.Target);
        }
        if (error) {
            if (failure.empty()) failure = error.message();
            failed = &output;
            break;
        }
        step.Renamed = true;
        CleanupHold hold;
        hold.Leave(output.Temporary);
    }
    const auto removeBackups = [&] {
        for (Step& step : steps) {
            const OutputFolder& folder = *step.Made->Into->Opened;
            if (step.Linked && folder.IdentityOf(step.Entry.Backup) == step.Entry.Old) folder.Remove(step.Entry.Backup);
        }
    };
    const auto finish = [&] {
        for (auto& [identity, folder] : into_) folder->Journal.Remove();
        for (OutputFolder* folder : locked) folder->Unlock();
    };
    if (!stopping()) {
        CommitFault("finish");
        removeBackups();
        finish();
        CleanupHold hold;
        for (auto& folder : folders_) hold.Leave(*folder);
        return;
    }
    // Taken back: only the files this run put there, each checked to be
    // the very file renamed in; another file that took a name since stays.
    CommitSignals::RollingBack();
    std::string leftAlone;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (!step->Renamed) continue;
        CommitFault("rollback");
        const Output& output = *step->Made;
        const OutputFolder& folder = *output.Into->Opened;
        if (folder.IdentityOf(step->Entry.Target) != step->Entry.Made) {
            leftAlone += "\nwvad: note: " + output.Target.Name +
                         ": left as it is: another file took its place while the run went on";
            continue;
        }
        if (output.Target.Kind == TargetKind::NewFile)
            folder.Remove(step->Entry.Target);
        else if (step->Linked && folder.IdentityOf(step->Entry.Backup) == step->Entry.Old &&
                 !folder.Rename(step->Entry.Backup, step->Entry.Target))
            step->Linked = false;
    }
    removeBackups();
    finish();
    if (const int status = CommitSignals::Pending(); status != 0)
        throw CommitInterrupted("interrupted while the outputs were put in place; every one was put back as it was" +
                                    leftAlone,
                                status);
    const std::string name = failed ? failed->Target.Name : std::string("the outputs");
    throw OutputError("cannot write " + name + ": " + failure + leftAlone);
}

}  // namespace wvad
