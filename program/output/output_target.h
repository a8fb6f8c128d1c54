// Where an output goes, decided before anything is written: a new or a
// replaced file, or a stream written in place (standard output, a device, a
// FIFO), with a symbolic link followed to the file it names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "system/files/file_identity.h"

namespace wvad {

enum class TargetKind {
    NewFile,         // created under a temporary name, then renamed into place
    ReplacedFile,    // the same, keeping the permission bits of the file it replaces
    Stream,          // an existing device, FIFO or terminal: written directly, never replaced
    StandardOutput,  // "-"
};

// Who owns a file, as the system numbers its users and groups.
struct FileOwner {
    std::uint32_t User = 0;
    std::uint32_t Group = 0;
};

struct OutputTarget {
    std::string Name;            // as the person gave it, for messages
    std::filesystem::path Path;  // what is written: links followed
    TargetKind Kind = TargetKind::NewFile;
    std::optional<FileIdentity> Identity;  // of the file there now
    std::filesystem::perms Permissions = std::filesystem::perms::unknown;
    std::optional<FileOwner> Owner;  // of a file replaced, where the system has owners
    std::uintmax_t Links = 1;        // the names a replaced file has (hard links)
    bool NamesDescriptor = false;    // a stream named as an open descriptor (/dev/fd/N): any file behind it
};

// Raises UsageError for a target that cannot be written: a folder, a
// read-only file, a missing folder, a loop of links.
OutputTarget InspectTarget(const std::string& name);

// Whether `name` is one written in place, never replaced: "-", an existing
// device, FIFO or socket, an open descriptor's name (/dev/stdout, /dev/fd/N);
// on Windows a device's name (NUL, CON, \\.\...).
bool IsStreamName(const std::string& name);

}  // namespace wvad
