// What runs stopped for good left in a folder, finished and removed under
// the folder's commit lock, and told in notes for the person.
#pragma once

#include <string>
#include <vector>

#include "program/output/output_folder.h"

namespace wvad {

// Finishes the commits that stopped runs left halfway in `folder` (and the
// other folders of each such commit), removes their leftovers and the
// locked temporary files no run holds; notes on what was done. `ownJournal`
// is the caller's journal there, if any.
std::vector<std::string> RecoverWithNotes(OutputFolder& folder, const std::string& ownJournal);

// wvad --recover DIR: the same in the folder `name` (and with `subfolders`
// in every folder below it), writing nothing new. Raises UsageError for what
// is not a folder.
std::vector<std::string> RecoverOutputFolder(const std::string& name, bool subfolders = false);

// On standard error, once a run has waited a second for another's commit.
void TellWaitingForLock(const OutputFolder& folder);

}  // namespace wvad
