#include "program/run_files.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "program/file_names.h"
#include "program/input/read_bar_file.h"
#include "program/interrupt_cleanup.h"
#include "program/output/html_page.h"
#include "program/output/number_text.h"
#include "program/output/plot_csv.h"
#include "program/output/svg_chart.h"
#include "program/progress_line.h"
#include "platform/record/host_record.h"
#include "program/usage_error.h"

namespace wvad {

namespace {

// Checked as it is read; see input/read_bar_file.h.
BarFile ReadInput(const Job& job, const ReaderSettings& reading) { return ReadBarFile(job.Input, job.Name, reading); }

// What the evaluation did, in words, for --verbose.
std::string DescribeEvaluation(const std::string& name, std::size_t bars, const Evaluation& evaluation) {
    std::string out = name + ": evaluated " + std::to_string(bars) + (bars == 1 ? " bar" : " bars") + " in " +
                      std::to_string(evaluation.Calls) + (evaluation.Calls == 1 ? " call" : " calls") + " of Execute; ";
    if (evaluation.MaxLookback > 0)
        out += "warm-up: the first values read up to " + std::to_string(evaluation.MaxLookback) +
               (evaluation.MaxLookback == 1 ? " bar" : " bars") + " before the first bar";
    else
        out += "no value read a bar before the first";
    return out;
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

// The charts read the bars as the file gave them, which the record holds
// unchanged after a run of the module.
void TakeBarsBack(BarFile& file, const HostRecord& record) {
    file.Bars.reserve(static_cast<std::size_t>(record.BarCount()));
    for (std::int32_t i = 0; i < record.BarCount(); ++i) file.Bars.push_back(record.Bar(i));
}

std::uint64_t RunJob(Job& job, const RunContext& context) {
    try {
        BarFile file = ReadInput(job, context.Reading);
        job.Notes = std::move(file.Notes);
        job.HowRead = std::move(file.HowRead);
        HostRecord record;
        const Evaluation evaluation = EvaluateReporting(job, file, context, record);
        const auto bars = static_cast<std::size_t>(record.BarCount());
        if (job.Csv) {
            PlotCsvWriter csv(file, record, context.Digits);
            context.Outputs->WriteInPieces(*job.Csv, [&] { return csv.Next(); });
        }
        if (job.Chart || job.Html) TakeBarsBack(file, record);
        if (job.Chart)
            context.Outputs->Write(*job.Chart, SvgChart(file, record, ChartTitle(job.Name, context.Settings)));
        if (job.Html)
            context.Outputs->Write(*job.Html, HtmlPage(file, record, ChartTitle(job.Name, context.Settings),
                                                       InstalledPageLibrary()));
        job.Stats = DescribeEvaluation(job.Name, bars, evaluation);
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
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const std::uint64_t bars = RunJob(jobs[i], context);
            if (context.Progress != nullptr) context.Progress->FileDone(bars, jobs[i].Bytes);
        }
    };
    const auto threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), jobs.size());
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
