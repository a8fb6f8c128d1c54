// What each system checks and reads of an output's name before anything is
// written there; output_target.cpp decides with these.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "program/output/output_target.h"

namespace wvad::target_checks {

// Names written where they are, never replaced: a device, FIFO or socket as
// the name reaches it, decided by its type wherever it lies (a regular file
// under /dev/shm is a file like any other); and the names of open
// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N), whatever stands
// behind them. On Windows, the device names.
enum class StreamName { None, ByType, Descriptor };
StreamName NamesStream(const std::string& name);

// Raise UsageError, naming `shown`, for a link this program must not follow
// (POSIX: one planted in a shared sticky folder): `link` itself, or any
// among the folders on the way to `path`. Nothing on Windows.
void CheckLinkMayBeFollowed(const std::string& shown, const std::filesystem::path& link);
void CheckFoldersOnTheWay(const std::string& shown, const std::filesystem::path& path);

// Whether the system refuses this user a write that the bits allow.
bool WriteRefused(const std::filesystem::path& path);

// The file attribute that forbids any change to a file, even by root
// (chattr +i, +a), in words; empty where there is none.
std::string_view UnchangeableFlag(const std::filesystem::path& path);

// Raises UsageError, naming `name`, where this user may not make files in `folder`.
void CheckFolderWritable(const std::string& name, const std::filesystem::path& folder);

// Who owns the file at `path`, where the system has owners.
std::optional<FileOwner> OwnerOf(const std::filesystem::path& path);

}  // namespace wvad::target_checks
