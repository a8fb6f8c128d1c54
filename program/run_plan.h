// What a run reads and writes, settled before any of it starts: folder
// arguments listed, every output named and checked, and nothing written
// where it would replace an input or another output of the same run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "program/options.h"
#include "program/output/output_set.h"
#include "program/run_files.h"

namespace wvad {

// Replaces each folder among `jobs` with the .csv files in it (in name order;
// with `recursive`, those of its subfolders too) and enters every job's
// outputs into `outputs`; with a bare --html and --out-dir, the market
// report too, whose output it returns. Raises UsageError.
std::optional<std::size_t> PlanRun(const Options& options, std::vector<Job>& jobs, OutputSet& outputs);

// NAME.wvad.csv for bars/NAME.csv, below the job's folder when it has one.
std::filesystem::path OutputName(const Job& job);
// NAME.html for bars/NAME.csv, likewise: the job's page beside its CSV.
std::filesystem::path PageName(const Job& job);

// The report's name in --out-dir.
inline constexpr const char* kReportName = "index.html";

}  // namespace wvad
