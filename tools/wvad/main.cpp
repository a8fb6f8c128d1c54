// wvad: the indicator module over bar files, loaded and fed as the platform
// does it, with the plots written as CSV and, on request, as a chart.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "csv_bars.h"
#include "evaluation.h"
#include "executable_path.h"
#include "number_text.h"
#include "pending_file.h"
#include "plot_csv.h"
#include "svg_chart.h"
#include "sysfuncs/host_record.h"
#include "sysfuncs/module_loader.h"

#ifndef WVAD_VERSION
#error "WVAD_VERSION is the project's version"
#endif
#ifndef WVAD_SAMPLE_PATH
#error "WVAD_SAMPLE_PATH names the bundled sample in the source tree"
#endif

namespace {

constexpr const char* kSampleName = "sample-daily.csv";
// These fill in for the one length not given. The help text and ChartTitle spell out 24 and 6
// themselves, so a change here must be made there too.
constexpr double kDefaultSum = 24.0;
constexpr double kDefaultAvg = 6.0;
constexpr int kDefaultTicks = 3;

// A fault of the person's input or of the environment: message, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Empty strings and empty optionals mean that the option was not given. Sum and Avg need that
// difference, because with neither the parameter list stays empty instead of holding the defaults.
struct Options {
    std::vector<std::string> Inputs;
    std::string Module;
    std::string Out;
    std::string OutDir;
    std::string Chart;
    std::optional<double> Sum;
    std::optional<double> Avg;
    int LiveTicks = 0;
    // hardware_concurrency may return 0 when the count is unknown, and at least one worker is
    // needed.
    int Jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
};

// One input and what its evaluation left. A single worker fills it, and a non-empty Error marks it
// as failed, in which case the other results are not used.
struct Job {
    std::string Input;  // path, "-" for standard input
    std::string Name;   // for messages
    std::string Csv;
    std::string Chart;
    std::string Stats;
    std::string Error;
};

// "--live" takes an optional count: "--live 5" and "--live=5" give 5, a bare
// "--live" gives the default, so "--live bars.csv" still reads bars.csv.
std::vector<std::string> SpellOutLive(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // After a bare -- the rest are file names, even one spelled --live.
        if (args[i] == "--") break;
        if (args[i] != "--live") continue;
        // all_of is true for an empty string, so that case is ruled out first. A file whose name
        // is all digits would be taken as the count here; writing ./5 avoids that.
        const bool counted = i + 1 < args.size() && !args[i + 1].empty() &&
                             std::all_of(args[i + 1].begin(), args[i + 1].end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
        if (counted) {
            // Joined into one argument, so "--live 5 a.csv" becomes "--live=5 a.csv" and CLI11
            // cannot take the file name as the count.
            args[i] += "=" + args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            args[i] += "=" + std::to_string(kDefaultTicks);
        }
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    return args;
}

const char* kFooter = R"(Input: CSV with a header row naming Date (or Time, Datetime, Timestamp),
Open, High, Low, Close and Volume in any order and letter case; other columns
are ignored. A Date column with a separate Time column is read as one time.
Times: YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] (also with T), or Unix seconds; rows in
increasing time order. Separator ',' or ';' (in ';' files a decimal comma is
accepted). Fields may be quoted. '-' reads standard input.

Output: CSV, header "time" and the plot names as the module sends them
(converted from GBK to UTF-8), one row per bar: the time as written in the
input, then each value as the shortest text that reads back to the same
double. Then one line on standard error:
  bars=N calls=C max_lookback=M lookback_exceeded=E
Several inputs are evaluated in parallel, each in its own record, each to
DIR/NAME.wvad.csv. Output files are written under a temporary name and
renamed when every input has succeeded, so a failed run leaves none.

With no input file, wvad evaluates the bundled sample (synthetic daily bars).
Exit status: 0 on success, 2 for a bad file, option or module.
)";

// Gives options that fit together or throws UsageError; --help and --version print and end the
// process here, with status 0.
Options ParseOptions(int argc, char** argv) {
    Options options;
    CLI::App app{"Evaluates the WVAD indicator module over price bars, as the platform does.", "wvad"};
    app.set_version_flag("--version", std::string("wvad ") + WVAD_VERSION);
    app.footer(kFooter);
    app.add_option("files", options.Inputs, "Bar files (CSV); '-' reads standard input")->type_name("FILE...");
    app.add_option("--module", options.Module, "Module to load instead of the one beside wvad")
        ->type_name("PATH");
    auto* out = app.add_option("--out", options.Out, "Write the CSV to FILE instead of standard output")
                    ->type_name("FILE");
    auto* outDir = app.add_option("--out-dir", options.OutDir, "With several inputs: write DIR/NAME.wvad.csv each")
                       ->type_name("DIR");
    out->excludes(outDir);
    app.add_option("--chart", options.Chart, "Also write an SVG chart: price bars, WVAD, its average, zero line")
        ->type_name("FILE.svg");
    app.add_option("--sum", options.Sum, "SumLength parameter (giving one of --sum/--avg sets both; defaults 24/6)")
        ->type_name("N");
    app.add_option("--avg", options.Avg, "AvgLength parameter (with neither, the parameter list stays empty)")
        ->type_name("M");
    app.add_option("--live", options.LiveTicks,
                   "Replay as a live feed: each forming bar updated TICKS times (default 3), Execute after each")
        ->type_name("[TICKS]")
        ->check(CLI::PositiveNumber);
    app.add_option("--jobs", options.Jobs, "Inputs evaluated at once (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);

    auto args = SpellOutLive(argc, argv);
    try {
        // Help and version requests are exceptions derived from ParseError, so their handlers must
        // come before its own.
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        std::exit(0);
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << '\n';
        std::exit(0);
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what() + std::string("\nRun with --help for more information."));
    }
    // Number text can also spell nan or inf, which parse as doubles but are no lengths.
    for (auto [value, name] : {std::pair{options.Sum, "--sum"}, {options.Avg, "--avg"}})
        if (value && !std::isfinite(*value)) throw UsageError(std::string(name) + ": not a finite number");
    // Run relies on this: without --out-dir there is exactly one job, so it can use jobs[0].
    if (options.Inputs.size() > 1 && options.OutDir.empty())
        throw UsageError("several input files need --out-dir DIR (each gets DIR/NAME.wvad.csv)");
    if (options.Inputs.size() > 1 && !options.Chart.empty())
        throw UsageError("--chart draws one input; give a single file");
    for (const auto& target : {options.Out, options.Chart}) {
        if (target.empty()) continue;
        for (const auto& input : options.Inputs) {
            std::error_code error;
            // equivalent compares the files themselves, so ./a.csv and a.csv match, as do links.
            // For an output that does not exist yet it sets the error and gives false, which lets
            // the new file through.
            if (input != "-" && std::filesystem::equivalent(input, target, error))
                throw UsageError(target + ": is also an input; the output would replace it");
        }
    }
    if (std::count(options.Inputs.begin(), options.Inputs.end(), "-") > 1)
        throw UsageError("standard input ('-') can be read only once");
    return options;
}

std::filesystem::path ModulePath(const Options& options) {
    // Absolute, so that dlopen looks at the path given and not along the search path.
    if (!options.Module.empty()) return std::filesystem::absolute(options.Module);
    const auto dir = ExecutableDirectory();
    if (!dir) throw UsageError("cannot find the directory of wvad to load the module; use --module PATH");
    return *dir / ModuleFileName();
}

std::filesystem::path SamplePath() {
    std::vector<std::filesystem::path> candidates;
    // The copy beside the program comes first; the source tree path serves a build that has not
    // been installed.
    if (const auto dir = ExecutableDirectory()) candidates.push_back(*dir / kSampleName);
    candidates.emplace_back(WVAD_SAMPLE_PATH);
    std::string looked;
    for (const auto& path : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return path;
        looked += " " + path.string();
    }
    throw UsageError("no input file given and the bundled sample is missing (looked at" + looked + ")");
}

std::string ReadInput(const std::string& input, const std::string& name) {
    std::ostringstream text;
    if (input == "-") {
        // Empty input sets failbit on text, not on cin, and leaves text empty; ParseBarCsv then
        // reports the empty file.
        text << std::cin.rdbuf();
        if (std::cin.bad()) throw UsageError(name + ": cannot read standard input");
        return text.str();
    }
    std::error_code error;
    // On Linux a directory opens like a file and fails only when read, so it is caught here with a
    // clearer message.
    if (std::filesystem::is_directory(input, error)) throw UsageError(name + ": is a directory, not a bar file");
    std::ifstream file(input, std::ios::binary);
    if (!file) throw UsageError(name + ": cannot open: " + std::strerror(errno));
    text << file.rdbuf();
    if (file.bad()) throw UsageError(name + ": cannot read: " + std::strerror(errno));
    return text.str();
}

std::string ChartTitle(const std::string& name, const RunSettings& settings) {
    std::string title = "WVAD  " + name + "  (";
    // Parameters has either no entries or both, as Run fills it, so indexes 0 and 1 are valid
    // below.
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

// Takes one job from input text to output strings and changes only that job. An exception that
// left a worker thread would end the program, so standard exceptions become job.Error and the
// other jobs go on.
void RunJob(Job& job, ExecuteFunction execute, const RunSettings& settings, bool chart) {
    try {
        const BarFile file = ParseBarCsv(ReadInput(job.Input, job.Name), job.Name);
        HostRecord record;
        const Evaluation evaluation = Evaluate(execute, file.Bars, settings, record);
        job.Csv = PlotCsv(file, record);
        if (chart) job.Chart = SvgChart(file, record, ChartTitle(job.Name, settings));
        job.Stats = "bars=" + std::to_string(file.Bars.size()) + " calls=" + std::to_string(evaluation.Calls) +
                    " max_lookback=" + std::to_string(evaluation.MaxLookback) +
                    " lookback_exceeded=" + std::to_string(evaluation.LookbackExceeded);
    } catch (const std::bad_alloc&) {
        // Caught apart because the text of bad_alloc would not name the input.
        job.Error = job.Name + ": out of memory";
    } catch (const std::exception& error) {
        job.Error = error.what();
    }
}

void RunJobs(std::vector<Job>& jobs, int workers, ExecuteFunction execute, const RunSettings& settings,
             bool chart) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // next++ on the atomic hands each index to exactly one thread. No lock is needed, as the
        // threads touch different elements and the vector does not change size.
        for (std::size_t i = next++; i < jobs.size(); i = next++) RunJob(jobs[i], execute, settings, chart);
    };
    const auto threads = std::min<std::size_t>(static_cast<std::size_t>(workers), jobs.size());
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread also works: 8 workers and 3 jobs give 3 threads, 2 of
    // them in the pool.
    for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    // The lambda refers to locals of this function, so the threads must finish before it returns;
    // joining also makes their results visible to the caller.
    for (auto& thread : pool) thread.join();
}

std::string OutputName(const Job& job) {
    if (job.Input == "-") return "stdin.wvad.csv";
    // Drops the directory and the last extension: x/a.csv gives a.wvad.csv, and so does y/a.txt,
    // which is why Run looks for clashes.
    return std::filesystem::path(job.Input).stem().string() + ".wvad.csv";
}

// Keeps an order in which no output is written until every input has succeeded: options, module,
// all jobs, then the output files, standard output and last the statistics.
int Run(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);

    RunSettings settings;
    settings.LiveTicks = options.LiveTicks;
    // One length given fills both: --sum 30 yields 30 and 6.
    if (options.Sum || options.Avg)
        settings.Parameters = {options.Sum.value_or(kDefaultSum), options.Avg.value_or(kDefaultAvg)};

    std::vector<Job> jobs;
    if (options.Inputs.empty()) {
        const auto sample = SamplePath();
        jobs.push_back({sample.string(), kSampleName, {}, {}, {}, {}});
    }
    for (const auto& input : options.Inputs) jobs.push_back({input, input == "-" ? "<stdin>" : input, {}, {}, {}, {}});
    if (!options.OutDir.empty()) {
        std::set<std::string> names;
        for (const Job& job : jobs)
            if (!names.insert(OutputName(job)).second)
                throw UsageError("two inputs would both write " + OutputName(job) + " in " + options.OutDir);
    }

    // Declared here so that the module outlives RunJobs, whose threads call into it.
    std::unique_ptr<LoadedModule> module;
    try {
        module = std::make_unique<LoadedModule>(ModulePath(options));
    } catch (const ModuleLoadError& error) {
        throw UsageError(error.what());
    }

    RunJobs(jobs, options.Jobs, module->Execute(), settings, !options.Chart.empty());
    bool failed = false;
    // Reports each failed input, not just the first, and in the order given, whatever order the
    // threads finished in.
    for (const Job& job : jobs) {
        if (job.Error.empty()) continue;
        std::cerr << "wvad: " << job.Error << '\n';
        failed = true;
    }
    if (failed) return 2;

    // Every file is complete under its temporary name before any is renamed.
    std::vector<std::unique_ptr<PendingFile>> pending;
    if (!options.OutDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.OutDir, error);
        if (error) throw UsageError("cannot create " + options.OutDir + ": " + error.message());
        for (const Job& job : jobs)
            pending.push_back(std::make_unique<PendingFile>(std::filesystem::path(options.OutDir) / OutputName(job), job.Csv));
    } else if (!options.Out.empty()) {
        pending.push_back(std::make_unique<PendingFile>(options.Out, jobs[0].Csv));
    }
    if (!options.Chart.empty()) pending.push_back(std::make_unique<PendingFile>(options.Chart, jobs[0].Chart));
    // Reached only when every PendingFile has been built; an exception before this leaves no file
    // renamed.
    for (auto& file : pending) file->Commit();
    if (options.OutDir.empty() && options.Out.empty()) {
        std::cout << jobs[0].Csv << std::flush;
        if (!std::cout) throw UsageError("cannot write standard output");
    }

    for (const Job& job : jobs) std::cerr << (jobs.size() > 1 ? job.Name + ": " : "") << job.Stats << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the first use of the standard streams. It ends their coupling to C stdio,
    // which speeds up large CSV texts on cin and cout.
    std::ios::sync_with_stdio(false);
    try {
        return Run(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "wvad: " << error.what() << '\n';
    } catch (const std::exception& error) {
        std::cerr << "wvad: " << error.what() << '\n';
    }
    return 2;
}
