/*
 * Loads the chart library's script and its notices into memory from the first installed place that
 * has the script. InstalledPageLibrary searches the places and hands the one found to
 * ReadPageLibrary, which reads both files through ReadWhole; a file that is missing or cannot be
 * read ends in std::runtime_error.
 */
#include "program/output/page_library.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "system/paths/system_path.h"
#include "program/executable_path.h"

namespace wvad {

namespace {

[[noreturn]] void ThrowNotInstalled(const std::vector<std::filesystem::path>& looked) {
    std::string places;
    for (const auto& path : looked) places += (places.empty() ? "" : ", nor ") + path.string();
    throw std::runtime_error("--html: the page library is not installed beside wvad (no " + places +
                             "); install it with `scripts/install-deps page && npm ci --prefix page`, "
                             "then build again");
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(SystemStatus(path, error))) ThrowNotInstalled({path});
    std::ifstream file(SystemPath(path), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // An empty file counts as unreadable, so neither string of a returned PageLibrary is empty.
    if (!file || text.str().empty()) throw std::runtime_error("--html: cannot read " + path.string());
    return text.str();
}

}  // namespace

PageLibrary ReadPageLibrary(const std::filesystem::path& directory) {
    return {ReadWhole(directory / kPageLibraryFile), ReadWhole(directory / kPageNoticesFile)};
}

const PageLibrary& InstalledPageLibrary() {
    // Runs on the first call; if it throws, the static stays unset and the next call searches
    // again.
    static const PageLibrary library = [] {
        const auto dir = ExecutableDirectory();
        if (!dir) throw std::runtime_error("--html: cannot find the directory of wvad to load the page library");
        // In web/ beside wvad (a build tree, the Windows folder), or installed in the data folder.
        std::vector<std::filesystem::path> looked;
        for (const auto& place : InstalledPlaces(*dir, "web", InstalledKind::Data)) {
            std::error_code error;
            // The script alone decides the place: if the notices are missing beside it,
            // ReadPageLibrary throws and later places are not tried.
            if (std::filesystem::is_regular_file(SystemStatus(place / kPageLibraryFile, error))) return ReadPageLibrary(place);
            looked.push_back(place / kPageLibraryFile);
        }
        ThrowNotInstalled(looked);  // every place, so that a person sees where to put it
    }();
    return library;
}

}  // namespace wvad
