// The system's half of a commit's journal: a file in a pinned folder that
// one run holds exclusively for as long as it lives (flock on POSIX; on
// Windows the open handle itself, which shares nothing), so that a later
// run that can hold it knows its run is gone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "program/output/output_folder.h"

namespace wvad::journal_file {

constexpr std::intptr_t kNone = -1;

// Whether journals can be kept in `folder` at all (it is pinned).
bool Possible(const OutputFolder& folder);

enum class HoldResult {
    Held,
    Exists,       // made anew: the name is taken
    Busy,         // another run holds it
    Unsupported,  // made, but this file system has no locks
    Failed,       // cannot be opened
};
// Opens `name` in `folder` (made anew with `create`) for reading and
// writing, and holds it; `handle` is set where the file was opened.
HoldResult Hold(const OutputFolder& folder, const std::string& name, bool create, std::intptr_t& handle);
bool WriteAll(std::intptr_t handle, std::string_view bytes);
std::string ReadAll(std::intptr_t handle);
// What was written is on the disk.
bool Flush(std::intptr_t handle);
// Removes the file held as `handle` under `name`, which the caller checked to be it.
std::error_code Remove(const OutputFolder& folder, const std::string& name, std::intptr_t handle);
void Close(std::intptr_t handle);

}  // namespace wvad::journal_file
