// What a run reads and writes, settled before any of it starts: folder
// arguments listed, every output named and checked, and nothing written
// where it would replace an input or another output of the same run.
#pragma once

#include <string>
#include <vector>

#include "program/options.h"
#include "program/output/output_set.h"
#include "program/run_files.h"

namespace wvad {

// Replaces each folder among `jobs` with the .csv files in it (in name order;
// with `recursive`, those of its subfolders too) and enters every job's
// outputs into `outputs`. Raises UsageError.
void PlanRun(const Options& options, std::vector<Job>& jobs, OutputSet& outputs);

// NAME.wvad.csv for bars/NAME.csv, below the job's folder when it has one.
std::filesystem::path OutputName(const Job& job);

}  // namespace wvad
