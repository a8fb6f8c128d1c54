#include "program/output/leftover_files.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "system/paths/system_path.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = ".wvad-";
constexpr std::string_view kLockedEnding = ".part";
constexpr std::string_view kUnlockedEnding = ".tmp";
constexpr std::size_t kDigitCount = 16;

// Removes the file at `path` if its lock is free, and only the very file
// whose lock was taken; its size, or nothing when it is kept.
std::optional<std::uintmax_t> RemoveIfUnlocked(const fs::path& path,
                                               const std::function<void(const fs::path&)>& lockTaken) {
    std::optional<std::uintmax_t> removed;
#if defined(_WIN32)
    // Opened sharing nothing: a run that holds it open keeps it from us, and
    // the removal goes by this handle, so it is the file opened.
    const HANDLE handle = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return removed;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD notFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & notFile) == 0) {
        if (lockTaken) lockTaken(path);
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
            removed = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
    CloseHandle(handle);
#else
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return removed;
    const int handle = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return removed;
    if (flock(handle, LOCK_EX | LOCK_NB) == 0) {
        if (lockTaken) lockTaken(path);
        // The name must still be the file locked: what took its place since
        // (another run's file, say) is not ours to remove.
        struct stat held {};
        struct stat now {};
        if (fstat(handle, &held) == 0 && S_ISREG(held.st_mode) && lstat(path.c_str(), &now) == 0 &&
            now.st_dev == held.st_dev && now.st_ino == held.st_ino && unlink(path.c_str()) == 0)
            removed = static_cast<std::uintmax_t>(held.st_size);
    }
    close(handle);
#endif
    return removed;
}

#if !defined(_WIN32)
std::atomic<long long> descriptorsHeld{0};

long long DescriptorsToHold() {
    static const long long count = [] {
        struct rlimit limit {};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0LL;
        // The soft limit is low for the sake of select(), which this
        // program never calls; the hard one is the system's word.
        for (const rlim_t wanted : {limit.rlim_max, static_cast<rlim_t>(1) << 20}) {
            if (limit.rlim_cur != RLIM_INFINITY && wanted != RLIM_INFINITY && wanted > limit.rlim_cur &&
                wanted <= limit.rlim_max) {
                struct rlimit raised = limit;
                raised.rlim_cur = wanted;
                if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
                    limit = raised;
                    break;
                }
            }
        }
        const long long open = limit.rlim_cur == RLIM_INFINITY ? 1LL << 20 : static_cast<long long>(limit.rlim_cur);
        return std::max(0LL, open - std::max(128LL, open / 4));
    }();
    return count;
}
#endif

}  // namespace

fs::path TemporaryNameBeside(const fs::path& target, TemporaryKind kind) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device entropy;
    const std::uint64_t bits = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    std::string name(kPrefix);
    for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(bits >> shift) & 0xF];
    name += kind == TemporaryKind::Locked ? kLockedEnding : kUnlockedEnding;
    return SystemPath(target.parent_path() / name);
}

bool IsLockedTemporaryName(const std::string& fileName) {
    const std::string_view name = fileName;
    if (name.size() != kPrefix.size() + kDigitCount + kLockedEnding.size()) return false;
    if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kLockedEnding.size()) != kLockedEnding)
        return false;
    const std::string_view digits = name.substr(kPrefix.size(), kDigitCount);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

ReclaimedFiles ReclaimLeftovers(const fs::path& folder, const std::function<void(const fs::path&)>& lockTaken) {
    ReclaimedFiles reclaimed;
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error), end;
         !error && entries != end; entries.increment(error))
        if (IsLockedTemporaryName(entries->path().filename().string())) found.push_back(entries->path());
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
        const auto removed = RemoveIfUnlocked(path, lockTaken);
        if (!removed) continue;
        ++reclaimed.Files;
        reclaimed.Bytes += *removed;
        reclaimed.Names.push_back(path.filename().string());
    }
    return reclaimed;
}

bool HeldDescriptor::Take() {
#if !defined(_WIN32)
    // Windows counts handles in millions: every one may be held.
    if (descriptorsHeld.fetch_add(1) >= DescriptorsToHold()) {
        descriptorsHeld.fetch_sub(1);
        return false;
    }
#endif
    taken_ = true;
    return true;
}

void HeldDescriptor::GiveBack() {
    if (!taken_) return;
    taken_ = false;
#if !defined(_WIN32)
    descriptorsHeld.fetch_sub(1);
#endif
}

}  // namespace wvad
