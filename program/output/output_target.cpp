/*
 * Turns an output's name into an OutputTarget by looking at the file system, before any output is
 * written. InspectTarget sorts out stream names first, then follows links one by one and examines
 * the final path to tell a new file from one to replace. Refusals are thrown as UsageError, so a
 * target that is returned has passed the checks for its kind. The rules that differ between
 * systems come from target_checks.
 */
#include "program/output/output_target.h"

#include <string_view>
#include <system_error>

#include "system/paths/system_path.h"
#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/output/target_checks.h"
#include "program/usage_error.h"

namespace wvad {

namespace fs = std::filesystem;
using namespace target_checks;

namespace {

// A chain of 39 links resolves; after reading a 40th the loop ends and FollowLinks throws, which
// also stops links that point back at one another.
constexpr int kMaxLinks = 40;

// `shown` is the name for messages.
fs::path FollowLinks(const std::string& name, const std::string& shown) {
    fs::path path = Utf8Path(name);
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code error;
        // Repeated on each hop, since a link's target may lie under other folders.
        CheckFoldersOnTheWay(shown, path);
        // A path that does not exist is no link either, so a dangling link ends at the name of the
        // file to create.
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        CheckLinkMayBeFollowed(shown, path);
        const fs::path link = fs::read_symlink(path, error);
        if (error) throw UsageError(shown + ": cannot read the link: " + error.message());
        // A relative target counts from the link's own folder: out/a.csv pointing to b.csv gives
        // out/b.csv.
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw UsageError(shown + ": too many levels of symbolic links");
}

bool ReadOnly(const fs::path& path, fs::perms permissions) {
    using fs::perms;
    // The bits first: root may write anything, yet a file that nobody may
    // write was meant to be kept.
    if ((permissions & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none) return true;
    return WriteRefused(path);
}

void CheckFolder(const std::string& name, const fs::path& path) {
    fs::path folder = path.parent_path();
    // A bare name such as out.csv has no parent part; its folder is the current one.
    if (folder.empty()) folder = ".";
    std::error_code error;
    const auto status = SystemStatus(folder, error);
    if (!fs::exists(status))
        throw UsageError(name + ": cannot write: the folder " + ShownName(Utf8Name(folder)) + " does not exist");
    if (!fs::is_directory(status))
        throw UsageError(name + ": cannot write: " + ShownName(Utf8Name(folder)) + " is not a folder");
    CheckFolderWritable(name, folder);
}

}  // namespace

bool IsStreamName(const std::string& name) { return name == "-" || NamesStream(name) != StreamName::None; }

OutputTarget InspectTarget(const std::string& name) {
    OutputTarget target;
    target.Name = ShownName(name);
    if (name == "-") {
        target.Kind = TargetKind::StandardOutput;
        target.Identity = StandardOutputIdentity();
        return target;
    }
    if (name.empty()) throw UsageError("an output's name is empty");
    std::error_code error;
    if (const StreamName stream = NamesStream(name); stream != StreamName::None) {
        // Links there may name what is no file (/proc/self/fd/1 -> pipe:[...]).
        target.Path = Utf8Path(name);
        target.NamesDescriptor = stream == StreamName::Descriptor;
        target.Identity = IdentityOf(target.Path);
        if (!fs::exists(fs::status(target.Path, error))) throw UsageError(target.Name + ": cannot write: no such device");
        target.Kind = TargetKind::Stream;
        return target;
    }
    // Long, in the form that every system call takes (SystemPath).
    target.Path = SystemPath(FollowLinks(name, target.Name));
    target.Identity = IdentityOf(target.Path);
    const auto status = SystemStatus(target.Path, error);
    if (!fs::exists(status)) {
        // A missing file goes on as a new one; another error, such as a folder that may not be
        // searched, leaves unknown what is there, so it is refused.
        if (error && error != std::errc::no_such_file_or_directory)
            throw UsageError(target.Name + ": cannot write: " + error.message());
        CheckFolder(target.Name, target.Path);
        target.Kind = TargetKind::NewFile;
        return target;
    }
    if (fs::is_directory(status)) throw UsageError(target.Name + ": is a directory; the output would replace it");
    if (!fs::is_regular_file(status)) {
        target.Kind = TargetKind::Stream;
        return target;
    }
    target.Permissions = status.permissions();
    if (ReadOnly(target.Path, target.Permissions)) {
        const std::string_view flag = UnchangeableFlag(target.Path);
        throw UsageError(target.Name + (flag.empty() ? std::string(": is read-only") : ": is " + std::string(flag)) +
                         "; not replaced");
    }
    target.Owner = OwnerOf(target.Path);
    if (const auto links = fs::hard_link_count(target.Path, error); !error) target.Links = links;
    // An existing file needs this too: its replacement is made under a temporary name and renamed
    // into place, which takes write access to the folder.
    CheckFolder(target.Name, target.Path);
    target.Kind = TargetKind::ReplacedFile;
    return target;
}

}  // namespace wvad
