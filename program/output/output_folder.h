// A folder that a run writes into, resolved once and opened: the system's
// handle (FolderHandle), with the folder named in the run's messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "system/files/folder_handle.h"
#include "program/output/output_target.h"

namespace wvad {

class OutputFolder : public FolderHandle {
public:
    // Opens `path` (links followed: the caller checked them). Raises
    // UsageError, naming `name`, where it cannot be opened.
    OutputFolder(const std::filesystem::path& path, const std::string& name);

    std::string Shown() const;  // for messages: "." for the current folder

    // Whether the user may replace a file of `fileOwner` here: in a sticky
    // folder only the file's owner, the folder's or root may.
    bool MayReplace(std::uint32_t fileOwner, std::string& reason) const;
};

}  // namespace wvad
