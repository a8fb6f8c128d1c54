#include "program/output/output_set.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/paths/system_path.h"
#include "program/file_names.h"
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

fs::path TemporaryNameBeside(const fs::path& target) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device entropy;
    const std::uint64_t bits = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    std::string name = ".wvad-";
    for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(bits >> shift) & 0xF];
    name += ".tmp";
    return SystemPath(target.parent_path() / name);
}

OutputSet::~OutputSet() {
    if (committed_) return;
    CleanupHold hold;
    for (auto& output : outputs_) {
        if (!output->Temporary.Entered) continue;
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
        if (error) throw UsageError("cannot create " + folder.string() + ": " + error.message());
        if (!fs::is_directory(SystemStatus(folder, error)))
            throw UsageError("cannot create " + folder.string() + ": not a directory");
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
        throw UsageError(name + ": two outputs of the run would both write it" +
                         (other != name ? " (as " + other + ")" : std::string()));
    }
    byPath_.emplace(key, number);
    if (target.Identity) byIdentity_.emplace(*target.Identity, number);
    outputs_.push_back(std::move(output));
    return outputs_.size() - 1;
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
    const auto failed = [&](const std::string& reason) {
        return OutputError("cannot write " + target.Name + ": " + reason);
    };
    FileSink sink;
    bool made = false;
    for (int attempt = 0; attempt < kNameAttempts && !made; ++attempt) {
        output.Temporary.Path = TemporaryNameBeside(target.Path);
        bool taken = false;
        CleanupHold hold;
        made = sink.CreateNew(output.Temporary.Path, taken);
        if (made) hold.Enter(output.Temporary);
        if (!made && !taken) throw failed(sink.Reason());
    }
    if (!made) throw failed("no free temporary name in its folder");
    const auto removeTemporary = [&] {
        CleanupHold hold;
        RemoveFile(output.Temporary.Path);
        hold.Leave(output.Temporary);
    };
    bool complete = true;
    try {
        for (std::string_view piece = next(); complete && !piece.empty(); piece = next())
            complete = sink.Write(piece);
    } catch (...) {
        sink.Close();
        removeTemporary();
        throw;
    }
    output.TemporaryIdentity = sink.Identity();
    complete = complete && output.TemporaryIdentity.has_value();
    const std::string reason = sink.Reason();
    if (!sink.Close() || !complete) {
        removeTemporary();
        throw failed(complete ? sink.Reason() : reason);
    }
    output.Written = true;
}

void OutputSet::Commit() {
    for (const auto& output : outputs_)
        if (!output->Written) throw OutputError("cannot write " + output->Target.Name + ": nothing was made for it");
    // Each temporary file is its owner's alone until now, with every output
    // complete; a failure here still leaves everything as it was.
    for (const auto& output : outputs_) {
        std::string reason;
        if (output->Temporary.Entered &&
            !GiveFinalMode(output->Temporary.Path, *output->TemporaryIdentity, output->Target, reason))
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
            std::error_code ignored;
            open = sink.OpenStream(target.Path, fs::is_regular_file(target.Path, ignored));
        }
        const std::string name = target.Kind == TargetKind::StandardOutput ? "standard output" : target.Name;
        if (!open || !sink.Write(output->Held) || !sink.Close())
            throw OutputError("cannot write " + name + ": " + sink.Reason());
        std::string().swap(output->Held);
    }
    RenameAll();
    committed_ = true;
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
