// The run of one or more bar files: each read, evaluated in a record of its
// own and written to its outputs' temporary files, several at once on worker
// threads, so that memory holds only the files being worked on.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "module/host/contract.h"
#include "module/host/description.h"
#include "program/engine_choice.h"
#include "program/input/reader_settings.h"
#include "program/output/output_formats.h"
#include "program/output/output_set.h"
#include "program/output/report_row.h"

namespace wvad {

class ProgressLine;

// How the module runs over each file.
struct RunSettings {
    std::vector<double> Parameters;  // empty: the module's defaults
    int LiveTicks = 0;               // 0: one call over every bar

    // The length the module runs with: given, or its default (the
    // description's rule for fewer values than parameters).
    double LengthOf(std::size_t parameter) const {
        return parameter < Parameters.size() ? Parameters[parameter] : indicator::kParameters[parameter].Default;
    }
};

struct Job {
    std::string Input;                // path, "-" for standard input
    std::string Name;                 // for messages
    std::filesystem::path Relative;   // below the folder it was found in, or its file name
    std::uintmax_t Bytes = 0;         // its size, when known
    // Its outputs in the run's OutputSet, by format (output_formats.h).
    std::array<std::optional<std::size_t>, kFormatCount> Outputs;
    std::optional<std::size_t>& Output(Format format) { return Outputs[static_cast<std::size_t>(format)]; }
    const std::optional<std::size_t>& Output(Format format) const { return Outputs[static_cast<std::size_t>(format)]; }
    std::optional<ReportRow> Row;     // what the market report shows of it, when the run writes one
    std::string HowRead;              // how the file was read, for --verbose
    std::string Stats;                // what the evaluation did, for --verbose
    std::vector<std::string> Notes;   // warnings and notes from reading
    std::string Error;
};

struct RunContext {
    ExecuteFunction Execute = nullptr;  // the module's, when it evaluates
    std::optional<KernelLengths> Kernel;  // set: the array kernel evaluates instead, with these lengths
    RunSettings Settings;
    ReaderSettings Reading;
    int Digits = 0;                    // 0: the shortest text for each value
    OutputSet* Outputs = nullptr;
    ProgressLine* Progress = nullptr;  // optional
    std::optional<int> ReportCrossedWithin;  // set: each page's file is summed up for the report
};

// Fills every job's Stats or its Error; never raises for one job's fault.
// A worker that cannot be started leaves its share to the others.
void RunJobs(std::vector<Job>& jobs, int workers, const RunContext& context);

}  // namespace wvad
