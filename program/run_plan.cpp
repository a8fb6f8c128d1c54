#include "program/run_plan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/output/never_an_input.h"
#include "program/usage_error.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

bool HasExtension(const fs::path& path, const std::string& extension) {
    std::string actual = path.extension().string();
    std::transform(actual.begin(), actual.end(), actual.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return actual == extension;
}

template <typename Iterator>
void ListBarFiles(const Job& folder, Iterator entries, std::vector<Job>& found, bool& subfolders) {
    const fs::path root = Utf8Path(folder.Input);
    std::error_code error;
    for (auto entry = entries; entry != Iterator(); entry.increment(error)) {
        if (error) break;
        std::error_code ignored;
        if (entry->is_directory(ignored)) subfolders = true;
        if (!entry->is_regular_file(ignored) || !HasExtension(entry->path(), ".csv") ||
            HasExtension(entry->path().stem(), ".wvad"))
            continue;  // not bars, or what an earlier run wrote
        Job job;
        job.Relative = entry->path().lexically_relative(root);
        job.Input = Utf8Name(root / job.Relative);
        job.Name = ShownName(job.Input);
        found.push_back(std::move(job));
    }
    if (error) throw UsageError(folder.Name + ": cannot list the files in it: " + error.message());
}

std::vector<Job> ListFolder(const Job& folder, bool recursive) {
    std::vector<Job> found;
    bool subfolders = false;
    std::error_code error;
    if (recursive)
        ListBarFiles(folder, fs::recursive_directory_iterator(Utf8Path(folder.Input), error), found, subfolders);
    else
        ListBarFiles(folder, fs::directory_iterator(Utf8Path(folder.Input), error), found, subfolders);
    if (error) throw UsageError(folder.Name + ": cannot list the files in it: " + error.message());
    if (found.empty())
        throw UsageError(folder.Name + ": no .csv files in it" +
                         (subfolders && !recursive ? " (--recursive reads its subfolders too)" : ""));
    std::sort(found.begin(), found.end(),
              [](const Job& a, const Job& b) { return a.Relative.generic_string() < b.Relative.generic_string(); });
    return found;
}

std::vector<Job> ExpandFolders(const Options& options, std::vector<Job> given) {
    std::vector<Job> jobs;
    for (Job& job : given) {
        std::error_code error;
        if (job.Input == "-" || !fs::is_directory(Utf8Path(job.Input), error)) {
            if (job.Input != "-") {
                job.Relative = Utf8Path(job.Input).filename();
                job.Bytes = fs::file_size(Utf8Path(job.Input), error);
                if (error) job.Bytes = 0;
            }
            jobs.push_back(std::move(job));
            continue;
        }
        if (options.OutDir.empty())
            throw UsageError(job.Name + ": is a directory; give --out-dir DIR to evaluate the .csv files in it");
        for (Job& file : ListFolder(job, options.Recursive)) {
            file.Bytes = fs::file_size(Utf8Path(file.Input), error);
            if (error) file.Bytes = 0;
            jobs.push_back(std::move(file));
        }
    }
    return jobs;
}

}  // namespace

fs::path OutputName(const Job& job) {
    if (job.Input == "-") return "stdin.wvad.csv";
    return job.Relative.parent_path() / Utf8Path(Utf8Name(job.Relative.stem()) + ".wvad.csv");
}

fs::path PageName(const Job& job) {
    if (job.Input == "-") return "stdin.html";
    return job.Relative.parent_path() / Utf8Path(Utf8Name(job.Relative.stem()) + ".html");
}

std::optional<std::size_t> PlanRun(const Options& options, std::vector<Job>& jobs, OutputSet& outputs) {
    jobs = ExpandFolders(options, std::move(jobs));
    if (jobs.size() > 1 && options.OutDir.empty())
        throw UsageError("several input files need --out-dir DIR (each gets DIR/NAME.wvad.csv)");
    const bool namedChart = !options.Chart.empty();
    if (namedChart && jobs.size() > 1)
        throw UsageError("--chart " + ShownName(options.Chart) +
                         " draws one input; for several, give --chart without a name to write NAME.svg beside each "
                         "output");
    if (!options.Html.empty() && jobs.size() > 1)
        throw UsageError("--html " + ShownName(options.Html) +
                         " draws one input; for several, give --html without a name and --out-dir DIR to write a "
                         "page of each and the report DIR/index.html");
    if (options.PageBeside && options.OutDir.empty() && (options.Out.empty() || options.Out == "-"))
        throw UsageError("--html without a name writes beside the output file; give --out FILE, --out-dir DIR (for "
                         "a page of each input and the report) or --html FILE.html");
    if (options.ChartBeside && options.OutDir.empty() && (options.Out.empty() || options.Out == "-"))
        throw UsageError("--chart without a name writes beside the output file; give --out FILE, --out-dir DIR or "
                         "--chart FILE.svg");

    if (!options.OutDir.empty()) {
        std::set<std::string> names;
        for (const Job& job : jobs)
            if (!names.insert(FileNameKey(Utf8Name(OutputName(job)))).second)
                throw UsageError("two inputs would both write " + ShownName(Utf8Name(OutputName(job))) + " in " +
                                 ShownName(options.OutDir));
    }
    for (Job& job : jobs) {
        if (!options.OutDir.empty()) {
            const fs::path csv = Utf8Path(options.OutDir) / OutputName(job);
            job.Csv = outputs.Add(Utf8Name(csv), true);
            // NAME.wvad.csv beside NAME.svg
            if (options.ChartBeside)
                job.Chart = outputs.Add(Utf8Name(fs::path(csv).replace_extension().replace_extension(".svg")));
            if (options.PageBeside) job.Html = outputs.Add(Utf8Name(Utf8Path(options.OutDir) / PageName(job)));
        } else {
            job.Csv = outputs.Add(options.Out.empty() ? "-" : options.Out);
            if (options.ChartBeside)
                job.Chart = outputs.Add(Utf8Name(Utf8Path(options.Out).replace_extension(".svg")));
            if (options.PageBeside) job.Html = outputs.Add(Utf8Name(Utf8Path(options.Out).replace_extension(".html")));
        }
        if (namedChart) {
            job.Chart = outputs.Add(options.Chart);
            if (!IsStreamName(options.Chart) && !HasExtension(Utf8Path(options.Chart), ".svg"))
                throw UsageError("--chart " + ShownName(options.Chart) + ": a chart is SVG; give it a name ending in .svg");
        }
    }
    if (!options.Html.empty()) jobs.front().Html = outputs.Add(options.Html);
    std::optional<std::size_t> report;
    if (options.PageBeside && !options.OutDir.empty()) {
        for (const Job& job : jobs)
            if (FileNameKey(Utf8Name(PageName(job))) == FileNameKey(kReportName))
                throw UsageError(job.Name + ": its page would be " +
                                 ShownName(Utf8Name(Utf8Path(options.OutDir) / kReportName)) +
                                 ", where the report goes; rename the file or give it a folder of its own");
        report = outputs.Add(Utf8Name(Utf8Path(options.OutDir) / kReportName), true);
    }
    std::vector<std::string> inputs;
    for (const Job& job : jobs) inputs.push_back(job.Input);
    std::vector<OutputTarget> targets;
    for (std::size_t i = 0; i < outputs.Size(); ++i) targets.push_back(outputs.Target(i));
    RefuseOutputsThatAreInputs(inputs, targets);
    return report;
}

}  // namespace wvad
