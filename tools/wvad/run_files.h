// The run of one or more bar files: each read, evaluated in a record of its
// own and turned into its outputs, several at once on worker threads.
#pragma once

#include <string>
#include <vector>

#include "host/system_funcs.h"
#include "input/reader_settings.h"
#include "sysfuncs/evaluation.h"

struct Job {
    std::string Input;  // path, "-" for standard input
    std::string Name;   // for messages
    std::string Csv;
    std::string Chart;
    std::string Html;
    std::string HowRead;             // how the file was read, for --verbose
    std::string Stats;               // what the evaluation did, for --verbose
    std::vector<std::string> Notes;  // warnings and notes from reading
    std::string Error;
};

// Fills every job's outputs or its Error; never raises for one job's fault.
void RunJobs(std::vector<Job>& jobs, int workers, ExecuteFunction execute, const RunSettings& settings,
             const ReaderSettings& reading, bool chart, int digits = 0, bool page = false);

// DIR/NAME.wvad.csv: the name of a job's output in --out-dir.
std::string OutputName(const Job& job);
