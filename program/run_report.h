// The market report of a run: every file's row, in the order of the run,
// named and linked to its page, written as the report's output.
#pragma once

#include <cstddef>
#include <vector>

#include "program/output/output_set.h"
#include "program/run_files.h"

namespace wvad {

// Once every job has succeeded, each with its Row; raises OutputError.
void WriteReport(const std::vector<Job>& jobs, std::size_t output, const RunSettings& settings, int crossedWithin,
                 OutputSet& outputs);

// A relative path as a URL path: its parts joined by '/', each byte outside
// the unreserved characters percent-encoded ("a b/c.html" as "a%20b/c.html").
std::string RelativeUrl(const std::filesystem::path& relative);

// The report's address from the page `page` (relative to the report's
// folder, as PageName gives it): "index.html", "../index.html" from a subfolder.
std::string ReportUrlFromPage(const std::filesystem::path& page);

}  // namespace wvad
