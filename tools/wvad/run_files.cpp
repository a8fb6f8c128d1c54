/*
 * Carries each bar file from input text to written outputs, spreading the jobs over a pool of
 * threads. Workers draw job indexes from one shared atomic counter, and whoever draws an index
 * takes that job through reading, parsing, evaluation and writing before drawing again. A failure
 * caught on the way becomes that job's Error text, and the worker moves on to the next job.
 */
#include "run_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>

#include "error_text.h"
#include "input/csv_bars.h"
#include "interrupt_cleanup.h"
#include "output/number_text.h"
#include "output/plot_csv.h"
#include "output/svg_chart.h"
#include "progress_line.h"
#include "sysfuncs/host_record.h"
#include "usage_error.h"

namespace {

std::string ReadInput(const std::string& input, const std::string& name) {
    std::ostringstream text;
    if (input == "-") {
        text << std::cin.rdbuf();
        if (std::cin.bad()) throw UsageError(name + ": cannot read standard input");
        return text.str();
    }
    std::error_code error;
    // Some systems let a directory be opened and fail only at the read, so it is ruled out first.
    // With the error_code overload a failed lookup yields false instead of throwing, leaving the
    // open below to report it.
    if (std::filesystem::is_directory(input, error)) throw UsageError(name + ": is a directory, not a bar file");
    std::ifstream file(input, std::ios::binary);
    if (!file) throw UsageError(name + ": cannot open: " + ErrorText(errno));
    // An empty file sets failbit on text, not on file, and so comes back as an empty string.
    text << file.rdbuf();
    if (file.bad()) throw UsageError(name + ": cannot read: " + ErrorText(errno));
    return text.str();
}

std::string ChartTitle(const std::string& name, const RunSettings& settings) {
    std::string title = "WVAD  " + name + "  (";
    if (settings.Parameters.empty()) {
        title += "default lengths 24, 6";
    } else {
        title += "SumLength ";
        AppendShortest(title, settings.Parameters[0]);
        title += ", AvgLength ";
        AppendShortest(title, settings.Parameters[1]);
    }
    return title + ")";
}

Evaluation EvaluateReporting(const Job& job, const BarFile& file, const RunContext& context, HostRecord& record) {
    try {
        return Evaluate(context.Execute, file.Bars, context.Settings, record);
    } catch (const std::bad_alloc&) {
        // Passed on unchanged so that RunJob reports memory exhaustion rather than a module
        // failure.
        throw;
    } catch (const std::exception& error) {
        throw UsageError(job.Name + ": the module failed: " + error.what());
    } catch (...) {
        throw UsageError(job.Name + ": the module failed with an exception that is not a std::exception");
    }
}

std::uint64_t RunJob(Job& job, const RunContext& context) {
    try {
        const BarFile file = ParseBarCsv(ReadInput(job.Input, job.Name), job.Name);
        HostRecord record;
        const Evaluation evaluation = EvaluateReporting(job, file, context, record);
        if (job.Csv) context.Outputs->Write(*job.Csv, PlotCsv(file, record));
        if (job.Chart)
            context.Outputs->Write(*job.Chart, SvgChart(file, record, ChartTitle(job.Name, context.Settings)));
        job.Stats = "bars=" + std::to_string(file.Bars.size()) + " calls=" + std::to_string(evaluation.Calls) +
                    " max_lookback=" + std::to_string(evaluation.MaxLookback) +
                    " lookback_exceeded=" + std::to_string(evaluation.LookbackExceeded);
        return file.Bars.size();
    } catch (const std::bad_alloc&) {
        job.Error = job.Name + ": out of memory";
    } catch (const std::exception& error) {
        job.Error = error.what();
    }
    return 0;
}

}  // namespace

void RunJobs(std::vector<Job>& jobs, int workers, const RunContext& context) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The counter runs past the end: with 3 jobs and 2 workers, each worker's last draw is 3
        // or 4, which stops it.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const std::uint64_t bars = RunJob(jobs[i], context);
            if (context.Progress != nullptr) context.Progress->FileDone(bars, jobs[i].Bytes);
        }
    };
    // Zero or negative workers count as 1, and 8 workers for 3 jobs become 3.
    const auto threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), jobs.size());
    std::vector<std::thread> pool;
    {
        InterruptsOffForNewThreads off;
        try {
            pool.reserve(threads);
            // Starts at 1 because the calling thread is a worker too.
            for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(work);
        } catch (const std::system_error&) {
            // The system has no more threads to give: those started, and this
            // one, share the files.
        }
    }
    work();
    // The threads use next and work's captures by reference, so they must finish before this
    // returns.
    for (auto& thread : pool) thread.join();
}
