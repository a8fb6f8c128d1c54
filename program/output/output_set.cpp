#include "program/output/output_set.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/paths/system_path.h"
#include "program/file_names.h"
#include "program/input/shown_text.h"
#include "program/output/file_sink.h"
#include "program/usage_error.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 100;

fs::path Normal(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

}  // namespace

OutputSet::~OutputSet() {
    if (committed_) return;
    CleanupHold hold;
    for (auto& output : outputs_) {
        if (!output->Temporary.Entered) continue;
        output->Temporary.OpenHandle = -1;
        output->Sink.Close();
        RemoveFile(output->Temporary.Path);
        hold.Leave(output->Temporary);
    }
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
        RemoveEmptyFolder((*folder)->Path);  // only if nothing else came into it
        hold.Leave(**folder);
    }
}

void OutputSet::MakeFolders(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code error;
    if (fs::is_directory(SystemStatus(folder, error))) return;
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
    byPath_.emplace(key, number);
    if (target.Identity) byIdentity_.emplace(*target.Identity, number);
    outputs_.push_back(std::move(output));
    return outputs_.size() - 1;
}

std::vector<std::string> OutputSet::Prepare() {
    std::vector<std::string> notes;
    std::map<fs::path, fs::path> folders;  // each once, however it is named
    for (const auto& output : outputs_) {
        const OutputTarget& target = output->Target;
        if (target.Kind != TargetKind::NewFile && target.Kind != TargetKind::ReplacedFile) continue;
        folders.emplace(Normal(target.Path).parent_path(), target.Path.parent_path());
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
    for (const auto& [key, folder] : folders) {
        const ReclaimedFiles reclaimed = ReclaimLeftovers(folder);
        if (reclaimed.Files == 0) continue;
        std::string names;
        for (std::size_t shown = 0; shown < reclaimed.Names.size() && shown < 3; ++shown)
            names += (shown ? ", " : "") + ShownName(reclaimed.Names[shown]);
        if (reclaimed.Names.size() > 3) names += " and " + std::to_string(reclaimed.Names.size() - 3) + " more";
        const std::string shownFolder = folder.empty() ? std::string(".") : ShownName(Utf8Name(folder));
        notes.push_back("note: removed " + std::to_string(reclaimed.Files) +
                        (reclaimed.Files == 1 ? " temporary file" : " temporary files") + " (" +
                        std::to_string(reclaimed.Bytes) + " bytes) from " + shownFolder +
                        " that a run stopped before its end left there, locked by no run: " + names);
    }
    return notes;
}

void OutputSet::Write(std::size_t number, std::string content) {
    Output& output = *outputs_[number];
    if (output.Target.Kind == TargetKind::Stream || output.Target.Kind == TargetKind::StandardOutput) {
        output.Held = std::move(content);
        output.Written = true;
        return;
    }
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
    complete = complete && output.TemporaryIdentity.has_value();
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
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        output.Temporary.Path = TemporaryNameBeside(target.Path, kind);
        {
            bool taken = false;
            CleanupHold hold;
            if (!output.Sink.CreateNew(output.Temporary.Path, taken)) {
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
        if (target.Kind == TargetKind::StandardOutput || (target.Identity && target.Identity == standardOutput)) {
            sink.UseStandardOutput();
        } else {
            open = sink.OpenStream(target.Path, target.NamesDescriptor);
        }
        const std::string name = target.Kind == TargetKind::StandardOutput ? "standard output" : target.Name;
        if (!open || !sink.Write(output->Held) || !sink.Close())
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
        fs::path Backup;  // a second name for the file replaced, to put it back
    };
    CleanupHold hold;
    std::vector<Step> steps;
    for (auto& output : outputs_) {
        if (!output->Temporary.Entered) continue;
        if (output->Sink.LetGoBeforeRename()) output->Temporary.OpenHandle = -1;
        Step step{output.get(), {}};
        if (output->Target.Kind == TargetKind::ReplacedFile) {
            for (int attempt = 0; attempt < kNameAttempts && step.Backup.empty(); ++attempt) {
                std::error_code error;
                step.Backup = TemporaryNameBeside(output->Target.Path);
                fs::create_hard_link(output->Target.Path, step.Backup, error);
                if (error) step.Backup.clear();
                if (error && error != std::errc::file_exists) break;  // no links here: no way back
            }
        }
        steps.push_back(std::move(step));
    }
    for (std::size_t done = 0; done < steps.size(); ++done) {
        Output& output = *steps[done].Made;
        std::string reason;
        if (output.Target.Kind == TargetKind::NewFile) {
            // A file that appeared there while the run went on is someone
            // else's: it is neither replaced nor, on a rollback, removed.
            bool appeared = false;
            if (RenameToNewName(output.Temporary.Path, output.Target.Path, appeared, reason)) continue;
            if (appeared) reason = "a file appeared there while the run went on; it is left as it is";
        } else {
            std::error_code error;
            fs::rename(output.Temporary.Path, output.Target.Path, error);
            if (!error) continue;
            reason = error.message();
        }
        // Put back what was replaced; the rest is removed with the set.
        for (std::size_t undo = 0; undo < done; ++undo) {
            std::error_code ignored;
            const Step& step = steps[undo];
            if (!step.Backup.empty())
                fs::rename(step.Backup, step.Made->Target.Path, ignored);
            else if (step.Made->Target.Kind == TargetKind::NewFile)
                RemoveFile(step.Made->Target.Path);
            hold.Leave(step.Made->Temporary);
        }
        for (std::size_t rest = done; rest < steps.size(); ++rest)
            if (!steps[rest].Backup.empty()) RemoveFile(steps[rest].Backup);
        throw OutputError("cannot write " + output.Target.Name + ": " + reason);
    }
    for (Step& step : steps) {
        if (!step.Backup.empty()) RemoveFile(step.Backup);
        hold.Leave(step.Made->Temporary);
    }
    for (auto& folder : folders_) hold.Leave(*folder);
}

}  // namespace wvad
