#include "program/run_files.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "program/evaluate_with_arrays.h"
#include "program/feed_side.h"
#include "program/input/file_names.h"
#include "program/input/read_bar_file.h"
#include "program/input/shown_text.h"
#include "program/interrupt_cleanup.h"
#include "program/output/number_text.h"
#include "program/output/plot_sinks.h"
#include "program/page_kernel_check.h"
#include "program/progress_line.h"
#include "program/run_plan.h"
#include "program/run_report.h"
#include "program/worker_heaps.h"
#include "platform/record/host_record.h"
#include "program/usage_error.h"

namespace wvad {

namespace {

// Checked as it is read; see input/read_bar_file.h.
// `threads`: how many threads its rows may be read on.
BarFile ReadInput(const Job& job, ReaderSettings reading, int threads) {
    reading.Threads = threads;
    return ReadBarFile(job.Input, job.Name, reading);
}

std::string Counted(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the evaluation did, in words, for --verbose: `how`, then the warm-up,
// told the same way whichever evaluation ran.
std::string DescribeEvaluation(const std::string& name, std::size_t bars, const std::string& how,
                               std::int32_t maxLookback) {
    std::string out = name + ": evaluated " + Counted(static_cast<std::int64_t>(bars), "bar", "bars") + " " + how + "; ";
    if (maxLookback > 0)
        out += "warm-up: the first values read up to " + Counted(maxLookback, "bar", "bars") + " before the first bar";
    else
        out += "no value read a bar before the first";
    return out;
}

std::string ModuleCalls(const Evaluation& evaluation) {
    return "in " + Counted(evaluation.Calls, "call", "calls") + " of Execute";
}

std::string KernelSteps(const KernelEvaluation& evaluation) {
    if (evaluation.Updates == 0) return "with the array kernel, the whole history in one pass";
    return "with the array kernel's stream, in " + Counted(evaluation.Updates, "update", "updates") +
           " of the forming bar";
}

std::string ChartTitle(const std::string& name, const RunSettings& settings) {
    using indicator::kAvgLength, indicator::kSumLength;
    const bool given = !settings.Parameters.empty();
    std::string title = "WVAD  " + name + "  (";
    title += given ? std::string(indicator::kParameters[kSumLength].Name) + " " : "default lengths ";
    AppendShortest(title, settings.LengthOf(kSumLength));
    title += given ? ", " + std::string(indicator::kParameters[kAvgLength].Name) + " " : ", ";
    AppendShortest(title, settings.LengthOf(kAvgLength));
    return title + ")";
}

// A page of a run that writes the market report links back to it.
PageNaming PageNamingOf(const Job& job, const RunContext& context) {
    const RunSettings& settings = context.Settings;
    PageNaming naming{job.Name,
                      {settings.LengthOf(indicator::kSumLength), settings.LengthOf(indicator::kAvgLength)},
                      {}};
    if (context.ReportCrossedWithin) naming.ReportLink = ReportUrlFromPage(PageName(job));
    // From the path, not the name shown: an escape's backslash is no folder.
    if (job.Input != "-") naming.FileName = ShownName(Utf8Name(Utf8Path(job.Input).filename()));
    return naming;
}

Evaluation EvaluateReporting(const Job& job, BarFile& file, const RunContext& context, HostRecord& record) {
    try {
        record.SetParameters(context.Settings.Parameters);
        ProgramBars bars(file.Bars);
        return Feed(context.Execute, bars, record, context.Settings.LiveTicks);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw UsageError(job.Name + ": the module failed: " + error.what());
    } catch (...) {
        throw UsageError(job.Name + ": the module failed with an exception that is not a std::exception");
    }
}

KernelEvaluation EvaluateWithKernelReporting(const Job& job, const BarFile& file, const RunContext& context,
                                             int threads) {
    try {
        return EvaluateWithArrays(file.Bars, *context.Kernel, context.Settings.LiveTicks,
                                  static_cast<unsigned>(std::max(threads, 1)));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw UsageError(job.Name + ": the array kernel failed: " + error.what());
    }
}

// The sinks of the job's outputs, in the table's order, then the report's row.
std::vector<std::unique_ptr<PlotSink>> SinksOf(Job& job, const Evaluated& evaluated, const RunContext& context,
                                               int threads) {
    std::vector<std::unique_ptr<PlotSink>> sinks;
    OutputSet& outputs = *context.Outputs;
    for (const OutputFormat& format : kFormats) {
        const std::optional<std::size_t> output = job.Output(format.Is);
        if (!output) continue;
        switch (format.Is) {
            case Format::Csv:
                sinks.push_back(std::make_unique<CsvSink>(outputs, *output, context.Digits, threads));
                break;
            case Format::Chart:
                sinks.push_back(std::make_unique<ChartSink>(outputs, *output, ChartTitle(job.Name, context.Settings),
                                                            threads));
                break;
            case Format::Page: {
                PageNaming naming = PageNamingOf(job, context);
                naming.KernelGivesPlots = KernelGivesPlots(evaluated, naming.Lengths);
                sinks.push_back(std::make_unique<PageSink>(outputs, *output, std::move(naming), InstalledPageLibrary()));
                break;
            }
        }
    }
    if (job.Output(Format::Page) && context.ReportCrossedWithin)
        sinks.push_back(std::make_unique<ReportRowSink>(job.Row, *context.ReportCrossedWithin));
    return sinks;
}

// The sinks that read the bars first, then `releaseBars`, then the others:
// the bars' pages given back before the CSV is written are those its text
// is written into, where the system's own fresh pages cost it far more.
template <typename ReleaseBars>
void WriteOutputs(Job& job, const Evaluated& evaluated, const RunContext& context, int threads,
                  ReleaseBars releaseBars) {
    const auto sinks = SinksOf(job, evaluated, context, threads);
    for (const auto& sink : sinks)
        if (sink->ReadsBars()) sink->Write(evaluated);
    releaseBars();
    for (const auto& sink : sinks)
        if (!sink->ReadsBars()) sink->Write(evaluated);
}

// `threads`: how many threads this file's reader and writer may use, the workers'
// share of those a run of fewer files than workers leaves idle.
std::uint64_t RunJob(Job& job, const RunContext& context, int threads) {
    try {
        BarFile file = ReadInput(job, context.Reading, threads);
        job.Notes = std::move(file.Notes);
        job.HowRead = std::move(file.HowRead);
        const double averageLength = context.Settings.LengthOf(indicator::kAvgLength);
        if (context.Kernel) {
            const KernelEvaluation evaluation = EvaluateWithKernelReporting(job, file, context, threads);
            const std::size_t bars = file.Bars.size();
            const BarSpanView view(file.Bars);
            const HostEvaluation evaluated(view, file.Times, evaluation.Lines, evaluation.MaxLookback, averageLength);
            WriteOutputs(job, evaluated.View(), context, threads, [&] { file.Bars = std::vector<Bar>(); });
            job.Stats = DescribeEvaluation(job.Name, bars, KernelSteps(evaluation), evaluation.MaxLookback);
            return bars;
        }
        HostRecord record;
        const Evaluation evaluation = EvaluateReporting(job, file, context, record);
        const auto bars = static_cast<std::size_t>(record.BarCount());
        // The charts read the bars where the record holds them.
        const HostEvaluation evaluated(record, file.Times, averageLength);
        WriteOutputs(job, evaluated.View(), context, threads, [&] { record.ReleaseBars(); });
        job.Stats = DescribeEvaluation(job.Name, bars, ModuleCalls(evaluation), evaluation.MaxLookback);
        return bars;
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
    const auto threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), jobs.size());
    // The workers' share of those that fewer files than workers leave idle.
    const int threadsPerFile = threads == 0 ? 1 : std::max(workers, 1) / static_cast<int>(threads);
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const std::uint64_t bars = RunJob(jobs[i], context, threadsPerFile);
            if (context.Progress != nullptr) context.Progress->FileDone(bars, jobs[i].Bytes);
        }
    };
    // One file read on several threads frees its large blocks on them too.
    if (threads > 1 || threadsPerFile > 1) BoundWorkerHeaps();
    std::vector<std::thread> pool;
    {
        InterruptsOffForNewThreads off;
        try {
            pool.reserve(threads);
            for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(work);
        } catch (const std::system_error&) {
            // The system has no more threads to give: those started, and this
            // one, share the files.
        }
    }
    work();
    for (auto& thread : pool) thread.join();
}

}  // namespace wvad
