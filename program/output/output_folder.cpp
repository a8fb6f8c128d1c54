/*
 * Turns a failure to open an output folder into a UsageError, and explains when a sticky folder
 * forbids replacing a file.
 */
#include "program/output/output_folder.h"

#include <system_error>

#include "program/error_text.h"
#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/usage_error.h"

namespace wvad {

namespace fs = std::filesystem;

// Only a function try block catches what the base constructor throws.
OutputFolder::OutputFolder(const fs::path& path, const std::string& name) try : FolderHandle(path) {
} catch (const std::system_error& error) {
    // The base was never built, so Shown() cannot be used here; target "a.csv" gives an empty
    // path, told as ".".
    const fs::path opened = path.empty() ? fs::path(".") : path;
    throw UsageError(name + ": cannot open the folder " + opened.string() + ": " + ErrorText(error.code().value()));
}

std::string OutputFolder::Shown() const { return Path().empty() ? std::string(".") : ShownName(Utf8Name(Path())); }

// `reason` is set only when the answer is false.
bool OutputFolder::MayReplace(std::uint32_t fileOwner, std::string& reason) const {
    if (!StickyKeeps(fileOwner)) return true;
    reason = "its folder " + Shown() +
             " is sticky: only the file's owner or the folder's may replace it there, and neither is this user";
    return false;
}

}  // namespace wvad
