/*
 * Makes and recognises the names of a run's temporary files, and clears a folder of those left
 * over. A name is kTemporaryPrefix, random hex digits and an ending that tells the two kinds
 * apart. The recogniser accepts just the ".part" form that TemporaryNameBeside builds for Locked,
 * so the two must change together. ReclaimLeftovers picks files by name alone and leaves the
 * decision on each lock to RemoveIfUnlocked.
 */
#include "program/output/leftover_files.h"

#include <algorithm>
#include <random>
#include <string_view>
#include <system_error>

#include "system/paths/system_path.h"
#include "program/output/unlocked_removal.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = kTemporaryPrefix;
constexpr std::string_view kLockedEnding = ".part";
constexpr std::string_view kUnlockedEnding = ".tmp";
constexpr std::size_t kDigitCount = kNameDigits;

}  // namespace

std::string RandomNameDigits() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device entropy;
    // Two 32-bit draws fill the high and low halves of one 64-bit value.
    const std::uint64_t bits = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    std::string digits;
    // Sixteen steps, shift 60 down to 0, give one digit for each four bits; leading zeros stay, so
    // the length is always kNameDigits.
    for (int shift = 60; shift >= 0; shift -= 4) digits += kHex[(bits >> shift) & 0xF];
    return digits;
}

bool AreNameDigits(std::string_view text) {
    return text.size() == kNameDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

fs::path TemporaryNameBeside(const fs::path& target, TemporaryKind kind) {
    std::string name = std::string(kPrefix) + RandomNameDigits();
    name += kind == TemporaryKind::Locked ? kLockedEnding : kUnlockedEnding;
    return SystemPath(target.parent_path() / name);
}

bool IsLockedTemporaryName(const std::string& fileName) {
    const std::string_view name = fileName;
    // 6 + 16 + 5 = 27 characters exactly; this test first keeps the size subtraction below from
    // wrapping around.
    if (name.size() != kPrefix.size() + kDigitCount + kLockedEnding.size()) return false;
    if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kLockedEnding.size()) != kLockedEnding)
        return false;
    return AreNameDigits(name.substr(kPrefix.size(), kDigitCount));
}

ReclaimedFiles ReclaimLeftovers(const fs::path& folder, const std::function<void(const fs::path&)>& lockTaken) {
    ReclaimedFiles reclaimed;
    std::vector<fs::path> found;
    std::error_code error;
    // Names are gathered before anything is removed, so the folder does not change under the
    // iterator. A folder that cannot be read ends the loop quietly, with whatever was found so
    // far.
    for (fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error), end;
         !error && entries != end; entries.increment(error))
        if (IsLockedTemporaryName(entries->path().filename().string())) found.push_back(entries->path());
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
        const auto removed = RemoveIfUnlocked(path, lockTaken);
        // An empty file removed gives 0, not an empty optional, so it still counts in Files.
        if (!removed) continue;
        ++reclaimed.Files;
        reclaimed.Bytes += *removed;
        reclaimed.Names.push_back(path.filename().string());
    }
    return reclaimed;
}

}  // namespace wvad
