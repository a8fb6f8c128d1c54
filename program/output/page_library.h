// The charting library that the page embeds, installed beside wvad in web/
// by the build, with its licence notices.
#pragma once

#include <filesystem>
#include <string>

namespace wvad {

inline constexpr const char* kPageLibraryFile = "lightweight-charts.standalone.production.js";
inline constexpr const char* kPageNoticesFile = "THIRD-PARTY-NOTICES";

struct PageLibrary {
    std::string Script;   // the library's built file, as published
    std::string Notices;  // its licence and attribution, shown in the page
};

// Reads both files from `directory`; raises std::runtime_error naming the
// file that is missing and how to install it.
PageLibrary ReadPageLibrary(const std::filesystem::path& directory);

// The library in web/ beside the running program (or in the installed data
// folder), read once; raises std::runtime_error naming every place looked.
const PageLibrary& InstalledPageLibrary();

}  // namespace wvad
