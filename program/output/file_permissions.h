// Who may read and write a finished output, given to it before it takes its
// name: what the file it replaces allowed, or what a file made in its folder
// now would allow. Never wider.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program/output/output_target.h"

namespace wvad {

// Gives the open file `handle` (a descriptor; on Windows a HANDLE with
// WRITE_DAC) the permissions that `target` calls for.
//
// A replaced file's owner and group where the system lets this user give
// them, and its access-control list whole: its named users and groups and
// its mask (POSIX, where the file system has lists), its DACL (Windows).
// Where the list cannot be copied, the mode alone, with the group bits of
// the list's own group entry (the mode's group bits are the mask there),
// and `notes` tells it.
//
// A new file: what open(O_CREAT, 0666) would give it in its folder, the
// folder's default list or else 0666 less the umask, whatever mode the
// temporary file was made with. On Windows it has that already.
//
// False, with `reason`, where the file could not be given them.
bool GivePermissions(std::intptr_t handle, const OutputTarget& target, std::vector<std::string>& notes,
                     std::string& reason);

}  // namespace wvad
