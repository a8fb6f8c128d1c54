// An output's name as POSIX sees it: the rule for links in shared folders,
// descriptors' names, access(2), owners and the immutable flags.
#include "program/output/target_checks.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <cerrno>
#include <iterator>
#include <system_error>
#include <vector>

#include "program/error_text.h"
#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/usage_error.h"

namespace wvad::target_checks {

namespace fs = std::filesystem;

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

StreamName NamesStream(const std::string& name) {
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
}

bool WriteRefused(const fs::path& path) {
    return access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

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

void CheckFolderWritable(const std::string& name, const fs::path& folder) {
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        throw UsageError(name + ": cannot write in " + ShownName(Utf8Name(folder)) + ": " + ErrorText(errno));
}

std::optional<FileOwner> OwnerOf(const fs::path& path) {
    if (struct stat info {}; stat(path.c_str(), &info) == 0)
        return FileOwner{static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_gid)};
    return std::nullopt;
}

}  // namespace wvad::target_checks
