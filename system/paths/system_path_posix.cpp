// POSIX takes a path of any length as it is.
#include "system/paths/system_path.h"

namespace wvad {

std::filesystem::path SystemPath(const std::filesystem::path& path) { return path; }

std::filesystem::file_status SystemStatus(const std::filesystem::path& path, std::error_code& error) {
    return std::filesystem::status(path, error);
}

}  // namespace wvad
