// Leftovers on POSIX: a file's flock tells whether a run holds it, and the
// descriptors held open stay within the process's limit.
#include "program/output/leftover_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "program/output/unlocked_removal.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

std::optional<std::uintmax_t> RemoveIfUnlocked(const fs::path& path,
                                               const std::function<void(const fs::path&)>& lockTaken) {
    std::optional<std::uintmax_t> removed;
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
    return removed;
}

bool HeldDescriptor::Take() {
    if (descriptorsHeld.fetch_add(1) >= DescriptorsToHold()) {
        descriptorsHeld.fetch_sub(1);
        return false;
    }
    taken_ = true;
    return true;
}

void HeldDescriptor::GiveBack() {
    if (!taken_) return;
    taken_ = false;
    descriptorsHeld.fetch_sub(1);
}

}  // namespace wvad
