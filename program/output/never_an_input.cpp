/*
 * Compares every output target of a run with its inputs and throws UsageError at the first clash.
 * The inputs are indexed once, by normalised path and by file identity, and each target is then
 * looked up in both. Standard input has no path, so it is compared by identity alone. The check
 * itself writes nothing, so it has to run before any output is written.
 */
#include "program/output/never_an_input.h"

#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "system/paths/system_path.h"
#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/usage_error.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

// One key for one path however it is spelled: absolute, "." and ".." gone,
// in the letter case that the system tells apart.
std::string PathKey(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // If the absolute path cannot be had, the path as given is normalised instead. This works on
    // the spelling alone and follows no links; those are caught by identity.
    return FileNameKey(Utf8Name(SystemPath((error ? path : absolute).lexically_normal())));
}

}  // namespace

void RefuseOutputsThatAreInputs(const std::vector<std::string>& inputs, const std::vector<OutputTarget>& targets) {
    // The maps point into `inputs`, which outlives them here; when two inputs share a key, emplace
    // keeps the first, and that one is named in the message.
    std::map<std::string, const std::string*> byPath;
    std::map<FileIdentity, const std::string*> byIdentity;
    std::optional<FileIdentity> standardInput;
    for (const std::string& input : inputs) {
        if (input == "-") {
            standardInput = StandardInputIdentity();
            continue;
        }
        const fs::path path = SystemPath(Utf8Path(input));
        std::error_code error;
        if (!fs::is_regular_file(SystemStatus(path, error))) continue;  // /dev/tty in and out is no fault
        byPath.emplace(PathKey(path), &input);
        // An input whose identity cannot be read is still guarded by its path.
        if (const auto identity = IdentityOf(path)) byIdentity.emplace(*identity, &input);
    }
    for (const OutputTarget& target : targets) {
        // Standard output redirected to a bar file (>> bars.csv) too.
        const std::string name = target.Kind == TargetKind::StandardOutput ? "standard output" : target.Name;
        const std::string* input = nullptr;
        if (target.Kind != TargetKind::StandardOutput)
            if (const auto found = byPath.find(PathKey(target.Path)); found != byPath.end()) input = found->second;
        // Reached when the path did not match: a hard link bars2.csv to the input bars.csv has
        // another key but the same identity.
        if (!input && target.Identity)
            if (const auto found = byIdentity.find(*target.Identity); found != byIdentity.end()) input = found->second;
        const char* harm = target.Kind == TargetKind::StandardOutput ? "the output would be written into it"
                                                                     : "the output would replace it";
        if (input) throw UsageError(name + ": is also an input (" + ShownName(*input) + "); " + harm);
        std::error_code error;
        // A terminal or pipe may serve as both standard input and a Stream target, so a Stream
        // counts only when its path leads to a regular file.
        const bool file = target.Kind == TargetKind::NewFile || target.Kind == TargetKind::ReplacedFile ||
                          (target.Kind == TargetKind::Stream && fs::is_regular_file(SystemStatus(target.Path, error)));
        if (file && standardInput && target.Identity && *standardInput == *target.Identity)
            throw UsageError(name + ": is also standard input; " + harm);
    }
}

}  // namespace wvad
