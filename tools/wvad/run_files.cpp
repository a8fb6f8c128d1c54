#include "run_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <thread>

#include "input/csv_bars.h"
#include "output/html_page.h"
#include "output/number_text.h"
#include "output/plot_csv.h"
#include "output/svg_chart.h"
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
    if (std::filesystem::is_directory(input, error)) throw UsageError(name + ": is a directory, not a bar file");
    std::ifstream file(input, std::ios::binary);
    if (!file) throw UsageError(name + ": cannot open: " + std::strerror(errno));
    text << file.rdbuf();
    if (file.bad()) throw UsageError(name + ": cannot read: " + std::strerror(errno));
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

}  // namespace

namespace {

void RunJob(Job& job, ExecuteFunction execute, const RunSettings& settings, bool chart, bool page) {
    try {
        const BarFile file = ParseBarCsv(ReadInput(job.Input, job.Name), job.Name);
        HostRecord record;
        const Evaluation evaluation = Evaluate(execute, file.Bars, settings, record);
        job.Csv = PlotCsv(file, record);
        if (chart) job.Chart = SvgChart(file, record, ChartTitle(job.Name, settings));
        if (page) job.Html = HtmlPage(file, record, ChartTitle(job.Name, settings), InstalledPageLibrary());
        job.Stats = "bars=" + std::to_string(file.Bars.size()) + " calls=" + std::to_string(evaluation.Calls) +
                    " max_lookback=" + std::to_string(evaluation.MaxLookback) +
                    " lookback_exceeded=" + std::to_string(evaluation.LookbackExceeded);
    } catch (const std::bad_alloc&) {
        job.Error = job.Name + ": out of memory";
    } catch (const std::exception& error) {
        job.Error = error.what();
    }
}

}  // namespace

void RunJobs(std::vector<Job>& jobs, int workers, ExecuteFunction execute, const RunSettings& settings,
             bool chart, bool page) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) RunJob(jobs[i], execute, settings, chart, page);
    };
    const auto threads = std::min<std::size_t>(static_cast<std::size_t>(workers), jobs.size());
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (auto& thread : pool) thread.join();
}

std::string OutputName(const Job& job) {
    if (job.Input == "-") return "stdin.wvad.csv";
    return std::filesystem::path(job.Input).stem().string() + ".wvad.csv";
}
