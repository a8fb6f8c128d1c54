// An output's name as Windows sees it: the device names; the rest is the
// system's own to refuse when the file is made.
#include "program/output/target_checks.h"

#include <algorithm>
#include <cwctype>

#include "program/input/file_names.h"

namespace wvad::target_checks {

namespace fs = std::filesystem;

StreamName NamesStream(const std::string& name) {
    if (name.rfind("\\\\.\\", 0) == 0) return StreamName::ByType;
    std::wstring stem = Utf8Path(name).stem().wstring();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
    if (stem == L"NUL" || stem == L"CON" || stem == L"PRN" || stem == L"AUX") return StreamName::ByType;
    const bool port = stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0) &&
                      stem[3] >= L'1' && stem[3] <= L'9';
    return port ? StreamName::ByType : StreamName::None;
}

void CheckLinkMayBeFollowed(const std::string&, const fs::path&) {}

void CheckFoldersOnTheWay(const std::string&, const fs::path&) {}

bool WriteRefused(const fs::path&) { return false; }

std::string_view UnchangeableFlag(const fs::path&) { return {}; }

void CheckFolderWritable(const std::string&, const fs::path&) {}

std::optional<FileOwner> OwnerOf(const fs::path&) { return std::nullopt; }

}  // namespace wvad::target_checks
