// wvad: the indicator module over bar files, loaded and fed as the platform
// does it (or, on request, the array kernel in its place), with the plots
// written as CSV and, on request, as a chart.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "system/console/console.h"
#include "program/engine_choice.h"
#include "program/executable_path.h"
#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/interrupt_cleanup.h"
#include "program/options.h"
#include "program/output/output_set.h"
#include "program/output/page_library.h"
#include "program/output/recovery_notes.h"
#include "program/progress_line.h"
#include "program/run_files.h"
#include "program/run_plan.h"
#include "program/run_report.h"
#include "program/standard_streams.h"
#include "program/start_help.h"
#include "platform/loader/module_loader.h"
#include "system/paths/system_path.h"
#include "program/usage_error.h"

namespace wvad {

namespace {

// A path from --module wins and is taken from the current directory if relative; otherwise the
// module is looked up from the folder of the executable.
std::filesystem::path ModulePath(const Options& options) {
    // Absolute, so that dlopen looks at the path given and not along the search path.
    if (!options.Module.empty()) return std::filesystem::absolute(Utf8Path(options.Module));
    const auto dir = ExecutableDirectory();
    if (!dir) throw UsageError("cannot find the directory of wvad to load the module; use --module PATH");
    return InstalledFile(*dir, ModuleFileName(), InstalledKind::Library);
}

// Returns the first installed place that holds a regular file. The places that fail are collected,
// so that the error can list where it looked.
std::filesystem::path SamplePath() {
    const auto dir = ExecutableDirectory();
    if (!dir) throw UsageError("no input file given and the folder of wvad, where the sample lies, is unknown");
    std::string looked;
    for (const auto& path : InstalledPlaces(*dir, kSampleName, InstalledKind::Data)) {
        // Taking the error as a code keeps a place that cannot be examined from ending the search.
        std::error_code error;
        if (std::filesystem::is_regular_file(SystemStatus(path, error))) return path;
        looked += " " + ShownName(Utf8Name(path));
    }
    throw UsageError("no input file given and the bundled sample is missing (looked at" + looked + ")");
}

// The named inputs; with none, standard input when bars are piped in, else
// the bundled sample.
std::vector<Job> InputJobs(const Options& options) {
    std::vector<Job> jobs;
    const auto add = [&](const std::string& input, const std::string& name) {
        Job job;
        job.Input = input;
        job.Name = name;
        jobs.push_back(std::move(job));
    };
    // The name is for messages, the input for opening: "-" shows as <stdin>.
    for (const auto& input : options.Inputs) add(input, input == "-" ? "<stdin>" : ShownName(input));
    if (!jobs.empty()) return jobs;
    // Asking for the sample wins over piped bars, and also drops the note below, which is for a
    // user who named nothing.
    if (!options.Sample && !StandardInputIsTerminal()) {
        add("-", "<stdin>");
    } else {
        if (!options.Sample)
            std::cerr << "wvad: note: no input file; evaluating the bundled sample (synthetic daily bars). "
                         "Give a FILE or pipe bars in; --help tells more\n";
        add(Utf8Name(SamplePath()), kSampleName);
    }
    return jobs;
}

// Goes from options to jobs, planned outputs, engine, evaluation and commit, in that order.
// Returns 0 on success and 2 when a job or a message to standard error fails; other failures leave
// as exceptions for main to report.
int Run(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);

    RunContext context;
    context.Settings.LiveTicks = options.LiveTicks;
    // One length given alone is paired with the other's default: a sum of 20 without an average
    // gives {20, kDefaultAvgLength}. With neither, the settings keep their own parameters.
    if (options.Sum || options.Avg)
        context.Settings.Parameters = {options.Sum.value_or(wvad::kDefaultSumLength),
                                       options.Avg.value_or(wvad::kDefaultAvgLength)};

    for (const std::string& warning : options.Warnings) std::cerr << "wvad: " << warning << '\n';
    // Recovery is a run of its own: it returns before inputs are looked for, so it never falls
    // back to standard input or the sample.
    if (!options.Recover.empty()) {
        for (const std::string& note : RecoverOutputFolder(options.Recover, options.Recursive)) std::cerr << "wvad: " << note << '\n';
        return std::cerr.flush() ? 0 : 2;
    }
    std::vector<Job> jobs = InputJobs(options);
    OutputSet outputs;
    const std::optional<std::size_t> report = PlanRun(options, jobs, outputs);
    for (const std::string& note : outputs.Prepare()) std::cerr << "wvad: " << note << '\n';

    const EngineChoice engine = ChooseEngine(options.Evaluation, context.Settings.Parameters, options.Module);
    for (const std::string& note : engine.Notes) std::cerr << "wvad: " << note << '\n';
    context.Kernel = engine.Kernel;
    // Declared out here so that the module outlives RunJobs, which works with the Execute taken
    // from it. It stays null when a kernel was chosen.
    std::unique_ptr<LoadedModule> module;
    if (!context.Kernel) {
        try {
            module = std::make_unique<LoadedModule>(ModulePath(options));
        } catch (const ModuleLoadError& error) {
            // main prints the text of a UsageError as it stands, so the loader's message, which
            // may hold a path, is made showable here.
            throw UsageError(ShownName(error.what()));
        }
        context.Execute = module->Execute();
    }
    context.Reading = options.Reading;
    context.Digits = options.Digits;
    context.Outputs = &outputs;
    if (report) context.ReportCrossedWithin = options.CrossedWithin;

    if (!options.Html.empty() || options.PageBeside) InstalledPageLibrary();  // before the work: is the page's library there?
    std::uintmax_t bytes = 0;
    for (const Job& job : jobs) bytes += job.Bytes;
    ProgressLine progress(jobs.size(), bytes);
    context.Progress = &progress;
    RunJobs(jobs, options.Jobs, context);
    // Stopped before the notes and errors below go to standard error, so that progress is no
    // longer being shown among them.
    progress.Stop();

    bool failed = false;
    for (const Job& job : jobs)
        for (const std::string& note : job.Notes) std::cerr << "wvad: " << note << '\n';
    // Every failed job is reported before the run gives up, so one bad input does not hide
    // another. If the second of three fails, the return below comes before Commit, and the other
    // two are not committed either.
    for (const Job& job : jobs) {
        if (job.Error.empty()) continue;
        std::cerr << "wvad: " << job.Error << '\n';
        failed = true;
    }
    if (failed) return 2;
    if (options.Verbose)
        for (const Job& job : jobs) std::cerr << "wvad: " << job.HowRead << "\nwvad: " << job.Stats << '\n';
    // A message that did not reach its reader fails the run like any output.
    if (!std::cerr.flush()) return 2;
    // The report needs the results of all jobs, and must be written before Commit to be among the
    // outputs that it commits.
    if (report) WriteReport(jobs, *report, context.Settings, options.CrossedWithin, outputs);
    for (const std::string& note : outputs.Commit()) std::cerr << "wvad: " << note << '\n';
    if (options.Verbose)
        for (const std::string& remark : outputs.Remarks()) std::cerr << "wvad: " << remark << '\n';
    return 0;
}

}  // namespace

}  // namespace wvad

// Sets up the streams and the interrupt handlers before Run can make anything that needs removing,
// then turns what Run throws into a message and an exit status.
int main(int argc, char** argv) {
    wvad::UseBinaryStandardStreams();
    wvad::InstallInterruptCleanup();
    // Must precede the first input or output on the standard streams; after that its effect is
    // implementation-defined.
    std::ios::sync_with_stdio(false);
    wvad::UseConsoleForText();
    if (wvad::StartedWithoutShell(argc)) return wvad::ShowStartHelp();
    try {
        // The specific types are caught ahead of std::exception, which would otherwise take them
        // if they derive from it. An interrupted commit returns the status it carries; the other
        // two end in 2.
        return wvad::Run(argc, argv);
    } catch (const wvad::CommitInterrupted& interrupted) {
        std::cerr << "wvad: " << interrupted.what() << '\n';
        return interrupted.Status;
    } catch (const wvad::UsageError& error) {
        std::cerr << "wvad: " << error.what() << '\n';
    } catch (const std::exception& error) {
        std::cerr << "wvad: " << wvad::ShownName(error.what()) << '\n';  // a system's message may hold a path
    }
    return 2;
}
