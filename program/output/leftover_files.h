// Temporary files that a run stopped for good (SIGKILL, a power cut) left
// behind, told apart from those of runs still going on: a run holds a lock
// on each of its temporary files from before the first byte until it ends
// (flock; on Windows the open handle itself, which shares no access), so a
// file under a locked name whose lock nobody holds is a leftover.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wvad {

enum class TemporaryKind {
    Locked,    // ".wvad-<16 hex digits>.part": held locked while its run lives
    Unlocked,  // ".wvad-<16 hex digits>.tmp": as earlier versions named every one; never reclaimed
};

// A fresh random name in the folder of `target`, short enough for any
// target's name.
// Every name a run gives its own files in a folder: the prefix, then 16
// random hex digits (the commit's journal and second names too).
inline constexpr std::string_view kTemporaryPrefix = ".wvad-";
inline constexpr std::size_t kNameDigits = 16;
std::string RandomNameDigits();
bool AreNameDigits(std::string_view text);

std::filesystem::path TemporaryNameBeside(const std::filesystem::path& target,
                                          TemporaryKind kind = TemporaryKind::Unlocked);
bool IsLockedTemporaryName(const std::string& fileName);

// What was removed from one folder.
struct ReclaimedFiles {
    std::size_t Files = 0;
    std::uintmax_t Bytes = 0;
    std::vector<std::string> Names;
};

// Removes from `folder` each regular file under a locked temporary name
// whose lock nobody holds, and only the very file whose lock it took: one
// that took the name meanwhile is left. `lockTaken` (for tests) is called
// with a file's path once its lock is taken, before its name is checked.
ReclaimedFiles ReclaimLeftovers(const std::filesystem::path& folder,
                                const std::function<void(const std::filesystem::path&)>& lockTaken = {});

// One of the descriptors that a run may hold open to the end, so that
// thousands of outputs never use up what the rest of the run needs to open:
// all but a quarter of the open-file limit (at least 128 kept free), the
// soft limit raised to the hard one first. Without one, a temporary file is
// made unlocked and closed when complete, as before.
class HeldDescriptor {
public:
    HeldDescriptor() = default;
    ~HeldDescriptor() { GiveBack(); }
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;

    bool Take();
    void GiveBack();
    bool Taken() const { return taken_; }

private:
    bool taken_ = false;
};

}  // namespace wvad
