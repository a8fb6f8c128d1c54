#include "program/output/output_target.h"

#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "system/paths/system_path.h"
#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/usage_error.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cwctype>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "program/error_text.h"
#endif
#if defined(__linux__)
#include <linux/fs.h>
#endif

namespace wvad {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;

#if !defined(_WIN32)
// The kernel's rule for links in a shared folder, applied to the links this
// program follows itself: in a world-writable sticky folder (/tmp, say) a
// link is followed only when its owner is the folder's or the user's, so no
// other user can plant one that turns a write onto someone else's file.
void CheckLinkMayBeFollowed(const std::string& name, const fs::path& link) {
    struct stat linkInfo {};
    struct stat folderInfo {};
    const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
    if (lstat(link.c_str(), &linkInfo) != 0 || stat(folder.c_str(), &folderInfo) != 0) return;
    const bool shared = (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0;
    if (!shared || linkInfo.st_uid == folderInfo.st_uid || linkInfo.st_uid == geteuid()) return;
    std::string owner = std::to_string(linkInfo.st_uid);
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(linkInfo.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        owner = std::string(found->pw_name) + " (" + owner + ")";
    throw UsageError(name + ": the link " + ShownName(Utf8Name(link)) + " belongs to user " + owner +
                     ", and its folder is one that anyone may write to; not followed");
}

// The same for the links among the folders on the way (sticky/dir/out.csv
// with sticky/dir a link), which the system follows when the file is made.
void CheckFoldersOnTheWay(const std::string& name, const fs::path& path) {
    fs::path prefix;
    for (auto part = path.begin(); part != path.end(); ++part) {
        if (std::next(part) == path.end()) break;  // the last is checked as it is followed
        prefix /= *part;
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(prefix, error))) CheckLinkMayBeFollowed(name, prefix);
    }
}
#endif

// `shown` is the name for messages.
fs::path FollowLinks(const std::string& name, const std::string& shown) {
    fs::path path = Utf8Path(name);
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code error;
#if !defined(_WIN32)
        CheckFoldersOnTheWay(shown, path);
#endif
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
#if !defined(_WIN32)
        CheckLinkMayBeFollowed(shown, path);
#endif
        const fs::path link = fs::read_symlink(path, error);
        if (error) throw UsageError(shown + ": cannot read the link: " + error.message());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw UsageError(shown + ": too many levels of symbolic links");
}

// Names written where they are, never replaced: a device, FIFO or socket as
// the name reaches it, decided by its type wherever it lies (a regular file
// under /dev/shm is a file like any other); and the names of open
// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N), whatever stands
// behind them. On Windows, the device names.
enum class StreamName { None, ByType, Descriptor };

StreamName NamesStream(const std::string& name) {
#if defined(_WIN32)
    if (name.rfind("\\\\.\\", 0) == 0) return StreamName::ByType;
    std::wstring stem = Utf8Path(name).stem().wstring();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
    if (stem == L"NUL" || stem == L"CON" || stem == L"PRN" || stem == L"AUX") return StreamName::ByType;
    const bool port = stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0) &&
                      stem[3] >= L'1' && stem[3] <= L'9';
    return port ? StreamName::ByType : StreamName::None;
#else
    const fs::path path = Utf8Path(name);
    std::error_code error;
    const std::string absolute = fs::absolute(path, error).lexically_normal().string();
    const auto startsWith = [&](std::string_view start) { return absolute.rfind(start, 0) == 0; };
    if (absolute == "/dev/stdout" || absolute == "/dev/stderr" || absolute == "/dev/stdin" || startsWith("/dev/fd/") ||
        (startsWith("/proc/") && absolute.find("/fd/") != std::string::npos))
        return StreamName::Descriptor;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 &&
        (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        return StreamName::ByType;
    return StreamName::None;
#endif
}

bool ReadOnly(const fs::path& path, fs::perms permissions) {
    using fs::perms;
    // The bits first: root may write anything, yet a file that nobody may
    // write was meant to be kept.
    if ((permissions & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none) return true;
#if defined(_WIN32)
    (void)path;
    return false;
#else
    return access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
#endif
}

// The file attribute that forbids any change to a file, even by root
// (chattr +i, +a), in words; empty where there is none.
std::string_view UnchangeableFlag(const fs::path& path) {
#if defined(__linux__)
    const int handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return {};
    int flags = 0;
    const bool read = ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    close(handle);
    if (read && (flags & FS_IMMUTABLE_FL)) return "immutable (chattr +i)";
    if (read && (flags & FS_APPEND_FL)) return "append-only (chattr +a)";
#else
    (void)path;
#endif
    return {};
}

void CheckFolder(const std::string& name, const fs::path& path) {
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    const auto status = SystemStatus(folder, error);
    if (!fs::exists(status))
        throw UsageError(name + ": cannot write: the folder " + ShownName(Utf8Name(folder)) + " does not exist");
    if (!fs::is_directory(status))
        throw UsageError(name + ": cannot write: " + ShownName(Utf8Name(folder)) + " is not a folder");
#if !defined(_WIN32)
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        throw UsageError(name + ": cannot write in " + ShownName(Utf8Name(folder)) + ": " + ErrorText(errno));
#endif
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
#if !defined(_WIN32)
    if (struct stat info {}; stat(target.Path.c_str(), &info) == 0)
        target.Owner = FileOwner{static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_gid)};
#endif
    if (const auto links = fs::hard_link_count(target.Path, error); !error) target.Links = links;
    CheckFolder(target.Name, target.Path);
    target.Kind = TargetKind::ReplacedFile;
    return target;
}

}  // namespace wvad
