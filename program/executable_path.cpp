/*
 * Finds the folder of the running program and, from such a folder, the files installed with it.
 * InstalledPlaces builds the candidate paths from text alone, and InstalledFile tests them on disk
 * in that order.
 */
#include "program/executable_path.h"

#include <iterator>
#include <system_error>

#include "system/paths/system_path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#if !defined(WVAD_LIBRARY_FROM_PROGRAM) || !defined(WVAD_DATA_FROM_PROGRAM)
#error "WVAD_LIBRARY_FROM_PROGRAM and WVAD_DATA_FROM_PROGRAM are the installed folders relative to the program's"
#endif

namespace wvad {

std::optional<std::filesystem::path> ExecutableDirectory() {
#if defined(_WIN32)
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    // Zero means failure. A path that does not fit is cut and reported with the buffer's full
    // size, so that length is refused too.
    if (length == 0 || length >= std::size(buffer)) return std::nullopt;
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return self.parent_path();
#endif
}

std::vector<std::filesystem::path> InstalledPlaces(const std::filesystem::path& programDir,
                                                   const std::filesystem::path& name, InstalledKind kind) {
    std::vector<std::filesystem::path> places{programDir / name};
    const std::filesystem::path folder(kind == InstalledKind::Library ? WVAD_LIBRARY_FROM_PROGRAM
                                                                      : WVAD_DATA_FROM_PROGRAM);
    // An empty or "." folder would only repeat the first place. With /opt/bin, ../lib/x and f, the
    // second place is /opt/lib/x/f.
    if (!folder.empty() && folder != ".") places.push_back((programDir / folder / name).lexically_normal());
    return places;
}

std::filesystem::path InstalledFile(const std::filesystem::path& programDir, const std::filesystem::path& name,
                                    InstalledKind kind) {
    const auto places = InstalledPlaces(programDir, name, kind);
    for (const auto& place : places) {
        std::error_code error;
        if (std::filesystem::is_regular_file(SystemStatus(place, error))) return place;
    }
    // The list holds at least the place beside the program, so front() is valid; the path returned
    // here may name nothing.
    return places.front();
}

}  // namespace wvad
