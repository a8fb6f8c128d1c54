#include "program/run_files.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "program/evaluate_with_arrays.h"
#include "program/input/file_names.h"
#include "program/input/read_bar_file.h"
#include "program/input/shown_text.h"
#include "program/interrupt_cleanup.h"
#include "program/output/html_page.h"
#include "program/output/number_text.h"
#include "program/output/plot_csv.h"
#include "program/output/svg_chart.h"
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
    std::string title = "WVAD  " + name + "  (";
    if (settings.Parameters.empty()) {
        title += "default lengths ";
        AppendShortest(title, wvad::kDefaultSumLength);
        title += ", ";
        AppendShortest(title, wvad::kDefaultAvgLength);
    } else {
        title += "SumLength ";
        AppendShortest(title, settings.Parameters[0]);
        title += ", AvgLength ";
        AppendShortest(title, settings.Parameters[1]);
    }
    return title + ")";
}

// A page of a run that writes the market report links back to it.
PageNaming PageNamingOf(const Job& job, const RunContext& context) {
    const RunSettings& settings = context.Settings;
    PageNaming naming{job.Name, {wvad::kDefaultSumLength, wvad::kDefaultAvgLength}, {}};
    if (settings.Parameters.size() >= 2) naming.Lengths = {settings.Parameters[0], settings.Parameters[1]};
    if (context.ReportCrossedWithin) naming.ReportLink = ReportUrlFromPage(PageName(job));
    // From the path, not the name shown: an escape's backslash is no folder.
    if (job.Input != "-") naming.FileName = ShownName(Utf8Name(Utf8Path(job.Input).filename()));
    return naming;
}

// The file's bars, let go as soon as the record holds them all: the record
// holds the only copy while the module runs.
class FileBars final : public BarSource {
public:
    explicit FileBars(BarFile& file) : file_(file) {}
    std::size_t Count() const override { return file_.Bars.size(); }
    HostBar At(std::size_t index) const override { return file_.Bars[index]; }
    void Delivered() override { file_.Bars = std::vector<HostBar>(); }  // gives its storage back, as clear() would not

private:
    BarFile& file_;
};

Evaluation EvaluateReporting(const Job& job, BarFile& file, const RunContext& context, HostRecord& record) {
    try {
        record.SetParameters(context.Settings.Parameters);
        FileBars bars(file);
        return Feed(context.Execute, bars, record, context.Settings.LiveTicks);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw UsageError(job.Name + ": the module failed: " + error.what());
    } catch (...) {
        throw UsageError(job.Name + ": the module failed with an exception that is not a std::exception");
    }
}

KernelEvaluation EvaluateWithKernelReporting(const Job& job, const BarFile& file, const RunContext& context) {
    try {
        return EvaluateWithArrays(file.Bars, *context.Kernel, context.Settings.LiveTicks);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw UsageError(job.Name + ": the array kernel failed: " + error.what());
    }
}

// The charts read the bars as the file gave them, which the record holds
// unchanged after a run of the module.
void TakeBarsBack(BarFile& file, const HostRecord& record) {
    file.Bars.reserve(static_cast<std::size_t>(record.BarCount()));
    for (std::int32_t i = 0; i < record.BarCount(); ++i) file.Bars.push_back(record.Bar(i));
}

// The CSV first, then the charts, which need the file's bars (`takeBarsBack`
// gives them back where the record holds them).
template <typename TakeBarsBack>
void WriteOutputs(Job& job, BarFile& file, PlotTable plots, const RunContext& context, int threads,
                  TakeBarsBack takeBarsBack) {
    if (context.Settings.Parameters.size() > 1) plots.AverageLength = context.Settings.Parameters[1];
    if (job.Csv) {
        PlotCsvWriter csv(file, plots, context.Digits, threads);
        context.Outputs->WriteInPieces(*job.Csv, [&] { return csv.Next(); });
    }
    if (job.Chart || job.Html) takeBarsBack();
    if (job.Chart) context.Outputs->Write(*job.Chart, SvgChart(file, plots, ChartTitle(job.Name, context.Settings)));
    if (job.Html)
        context.Outputs->Write(*job.Html, HtmlPage(file, plots, PageNamingOf(job, context),
                                                   InstalledPageLibrary()));
    if (job.Html && context.ReportCrossedWithin)
        job.Row = SummarizeForReport(file, plots, *context.ReportCrossedWithin);
}

// `threads`: how many threads this file's reader and writer may use, the workers'
// share of those a run of fewer files than workers leaves idle.
std::uint64_t RunJob(Job& job, const RunContext& context, int threads) {
    try {
        BarFile file = ReadInput(job, context.Reading, threads);
        job.Notes = std::move(file.Notes);
        job.HowRead = std::move(file.HowRead);
        if (context.Kernel) {
            // The file keeps its bars while the kernel reads them.
            const KernelEvaluation evaluation = EvaluateWithKernelReporting(job, file, context);
            const std::size_t bars = file.Bars.size();
            // Only the charts read the bars again. Given back before the
            // writing, their pages are those the file's text is written
            // into: the system's own fresh pages cost it far more.
            if (!job.Chart && !job.Html) file.Bars = std::vector<HostBar>();
            WriteOutputs(job, file, evaluation.Plots(), context, threads, [] {});
            job.Stats = DescribeEvaluation(job.Name, bars, KernelSteps(evaluation), evaluation.MaxLookback);
            return bars;
        }
        HostRecord record;
        const Evaluation evaluation = EvaluateReporting(job, file, context, record);
        const auto bars = static_cast<std::size_t>(record.BarCount());
        // As with the kernel: the bars' pages given back before the writing,
        // unless a chart reads them again.
        if (!job.Chart && !job.Html) record.ReleaseBars();
        WriteOutputs(job, file, PlotsOf(record), context, threads, [&] { TakeBarsBack(file, record); });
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
