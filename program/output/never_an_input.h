// No output of a run may be one of its inputs: a run that wrote its plots
// over the bars it read would lose the trader's own file.
#pragma once

#include <string>
#include <vector>

#include "program/output/output_target.h"

namespace wvad {

// Raises UsageError, naming both, for a target that is one of `inputs`
// (UTF-8 paths, "-" for standard input): the same path, or the same file by
// another name (a hard or symbolic link; by device and inode, on Windows by
// volume serial and file ID), standard output redirected to it included.
// Streams (a terminal, a pipe) may be read and written by one run; only
// files are refused.
void RefuseOutputsThatAreInputs(const std::vector<std::string>& inputs, const std::vector<OutputTarget>& targets);

}  // namespace wvad
