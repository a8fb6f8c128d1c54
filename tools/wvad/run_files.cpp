#include "run_files.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <new>
#include <utility>
#include <thread>

#include "file_names.h"
#include "input/read_bar_file.h"
#include "output/html_page.h"
#include "output/number_text.h"
#include "output/plot_csv.h"
#include "output/svg_chart.h"
#include "sysfuncs/host_record.h"
#include "usage_error.h"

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
        title += "default lengths 24, 6";
    } else {
        title += "SumLength ";
        AppendShortest(title, settings.Parameters[0]);
        title += ", AvgLength ";
        AppendShortest(title, settings.Parameters[1]);
    }
    return title + ")";
}

}  // namespace

namespace {

void RunJob(Job& job, ExecuteFunction execute, const RunSettings& settings, const ReaderSettings& reading,
            bool chart, int digits, bool page) {
    try {
        BarFile file = ReadInput(job, reading);
        job.Notes = std::move(file.Notes);
        job.HowRead = std::move(file.HowRead);
        HostRecord record;
        const Evaluation evaluation = Evaluate(execute, file.Bars, settings, record);
        job.Csv = PlotCsv(file, record, digits);
        if (chart) job.Chart = SvgChart(file, record, ChartTitle(job.Name, settings));
        if (page) job.Html = HtmlPage(file, record, ChartTitle(job.Name, settings), InstalledPageLibrary());
        job.Stats = DescribeEvaluation(job.Name, file.Bars.size(), evaluation);
    } catch (const std::bad_alloc&) {
        job.Error = job.Name + ": out of memory";
    } catch (const std::exception& error) {
        job.Error = error.what();
    }
}

}  // namespace

void RunJobs(std::vector<Job>& jobs, int workers, ExecuteFunction execute, const RunSettings& settings,
             const ReaderSettings& reading, bool chart, int digits, bool page) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++)
            RunJob(jobs[i], execute, settings, reading, chart, digits, page);
    };
    const auto threads = std::min<std::size_t>(static_cast<std::size_t>(workers), jobs.size());
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (auto& thread : pool) thread.join();
}

std::string OutputName(const Job& job) {
    if (job.Input == "-") return "stdin.wvad.csv";
    return Utf8Name(Utf8Path(job.Input).stem()) + ".wvad.csv";
}
