/*
 * Turns the given inputs into a flat list of file jobs and gives each job the indexes of its
 * outputs in the shared OutputSet. Folders are expanded first, because the later checks depend on
 * how many jobs there really are. Names are then derived from each job's relative path or from the
 * options, and clashes raise UsageError. The comparison of outputs with inputs comes last, when
 * every output has been entered.
 */
#include "program/run_plan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/output/never_an_input.h"
#include "program/output/output_formats.h"
#include "program/usage_error.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

// Only the path's side is lowered, so `extension` must come in lower case with its dot: ".csv"
// matches DAY.CSV. The unsigned char matters, as tolower is undefined for negative values.
bool HasExtension(const fs::path& path, const std::string& extension) {
    std::string actual = path.extension().string();
    std::transform(actual.begin(), actual.end(), actual.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return actual == extension;
}

// Serves both the flat and the recursive iterator, appending to `found` in whatever order the
// system lists. `subfolders` is only ever set, never cleared, so the caller initialises it.
template <typename Iterator>
void ListBarFiles(const Job& folder, Iterator entries, std::vector<Job>& found, bool& subfolders) {
    const fs::path root = Utf8Path(folder.Input);
    std::error_code error;
    for (auto entry = entries; entry != Iterator(); entry.increment(error)) {
        if (error) break;
        // Kept apart from `error`: an entry that cannot be inspected counts as no regular file and
        // is skipped, without passing for a failed listing.
        std::error_code ignored;
        if (entry->is_directory(ignored)) subfolders = true;
        // For day.wvad.csv the stem is day.wvad, whose own extension is .wvad, so it is passed
        // over; otherwise a second run into the same folder would evaluate its own results.
        if (!entry->is_regular_file(ignored) || !HasExtension(entry->path(), ".csv") ||
            HasExtension(entry->path().stem(), ".wvad"))
            continue;  // not bars, or what an earlier run wrote
        Job job;
        job.Relative = entry->path().lexically_relative(root);
        job.Input = Utf8Name(root / job.Relative);
        job.Name = ShownName(job.Input);
        found.push_back(std::move(job));
    }
    // A listing that broke off midway raises, so that a partial one is not taken for the whole
    // folder.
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
    // A folder that cannot be opened gives an end iterator and so no files. This test must precede
    // the one for an empty list, or the user would be told there are no .csv files.
    if (error) throw UsageError(folder.Name + ": cannot list the files in it: " + error.message());
    if (found.empty())
        throw UsageError(folder.Name + ": no .csv files in it" +
                         (subfolders && !recursive ? " (--recursive reads its subfolders too)" : ""));
    // Directory iteration has no specified order; sorting fixes the order of the jobs.
    // generic_string uses forward slashes on every platform, so the separator does not sway it.
    std::sort(found.begin(), found.end(),
              [](const Job& a, const Job& b) { return a.Relative.generic_string() < b.Relative.generic_string(); });
    return found;
}

// The name an optional-valued format was given, empty for none or a bare option.
const std::string& NamedValue(const Options& options, Format format) {
    // Static because a reference is returned, and callers keep it beyond the call.
    static const std::string none;
    switch (format) {
        case Format::Chart: return options.Chart;
        case Format::Page: return options.Html;
        case Format::Csv: break;
    }
    return none;
}

// Whether the format's option was given bare: one beside each output.
bool Beside(const Options& options, Format format) {
    switch (format) {
        case Format::Chart: return options.ChartBeside;
        case Format::Page: return options.PageBeside;
        case Format::Csv: break;
    }
    return false;
}

// Keeps the order of the arguments, with a folder's files standing in its place. A path that does
// not exist is no directory either, so it stays as a job of its own and its error is left to the
// reading.
std::vector<Job> ExpandFolders(const Options& options, std::vector<Job> given) {
    std::vector<Job> jobs;
    for (Job& job : given) {
        std::error_code error;
        if (job.Input == "-" || !fs::is_directory(Utf8Path(job.Input), error)) {
            if (job.Input != "-") {
                job.Relative = Utf8Path(job.Input).filename();
                job.Bytes = fs::file_size(Utf8Path(job.Input), error);
                // On failure file_size returns the largest uintmax_t, which would swamp any sum of
                // sizes; 0 stands for unknown.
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


// NAME + the format's suffix for bars/NAME.csv, below the job's folder.
fs::path NameInOutDir(const Job& job, const OutputFormat& format) {
    // Standard input has an empty Relative, which would leave nothing before the suffix.
    if (job.Input == "-") return Utf8Path("stdin" + std::string(format.OutDirSuffix));
    // Only the last extension goes: sub/day.v2.csv keeps sub/day.v2 before the suffix. The result
    // is relative; PlanRun puts --out-dir in front.
    return job.Relative.parent_path() / Utf8Path(Utf8Name(job.Relative.stem()) + std::string(format.OutDirSuffix));
}

}  // namespace

fs::path OutputName(const Job& job) { return NameInOutDir(job, FormatOf(Format::Csv)); }

fs::path PageName(const Job& job) { return NameInOutDir(job, FormatOf(Format::Page)); }

// Changes `jobs` and `outputs` as it goes, so after a UsageError both may be partly filled and the
// run must not go on with them. The returned index is empty when no report is planned.
std::optional<std::size_t> PlanRun(const Options& options, std::vector<Job>& jobs, OutputSet& outputs) {
    jobs = ExpandFolders(options, std::move(jobs));
    if (jobs.size() > 1 && options.OutDir.empty())
        throw UsageError("several input files need --out-dir DIR (each gets DIR/NAME.wvad.csv)");
    for (const OutputFormat& format : kFormats) {
        if (!format.ValueOptional) continue;
        const std::string& named = NamedValue(options, format.Is);
        if (!named.empty() && jobs.size() > 1)
            throw UsageError(std::string(format.Option) + " " + ShownName(named) + " draws one input; for several, " +
                             std::string(format.ForSeveral));
    }
    // The page's message first, as it always came.
    for (const Format is : {Format::Page, Format::Chart})
        if (Beside(options, is) && options.OutDir.empty() && (options.Out.empty() || options.Out == "-"))
            throw UsageError(std::string(FormatOf(is).Option) + " without a name writes beside the output file; " +
                             std::string(FormatOf(is).BesideNeeds));

    // Files given by path keep only their file name, so x/day.csv and y/day.csv would both write
    // day.wvad.csv. Names are compared through FileNameKey and not as raw text.
    if (!options.OutDir.empty()) {
        std::set<std::string> names;
        for (const Job& job : jobs)
            if (!names.insert(FileNameKey(Utf8Name(OutputName(job)))).second)
                throw UsageError("two inputs would both write " + ShownName(Utf8Name(OutputName(job))) + " in " +
                                 ShownName(options.OutDir));
    }
    for (Job& job : jobs) {
        for (const OutputFormat& format : kFormats) {
            const bool csv = format.Is == Format::Csv;
            // The CSV is planned for every job; the other formats here only when their option was
            // bare. Named ones are entered further down.
            if (!csv && !Beside(options, format.Is)) continue;
            std::string name;
            if (!options.OutDir.empty())
                name = Utf8Name(Utf8Path(options.OutDir) / NameInOutDir(job, format));
            else if (csv)
                name = options.Out.empty() ? "-" : options.Out;
            else
                name = Utf8Name(Utf8Path(options.Out).replace_extension(Utf8Path(std::string(format.Extensions[0]))));
            job.Output(format.Is) = outputs.Add(name, csv && !options.OutDir.empty());
        }
        const OutputFormat& chart = FormatOf(Format::Chart);
        if (const std::string& named = NamedValue(options, Format::Chart); !named.empty()) {
            job.Output(Format::Chart) = outputs.Add(named);
            // A stream has no extension to judge by, so it is let through.
            if (!IsStreamName(named) && !HasExtension(Utf8Path(named), std::string(chart.Extensions[0])))
                throw UsageError(std::string(chart.Option) + " " + ShownName(named) + ": " +
                                 std::string(chart.NamedOnlyAs) + "; give it a name ending in " +
                                 std::string(chart.Extensions[0]));
        }
    }
    // front() needs at least one job. Expansion cannot empty the list, because a folder without
    // .csv files raises, so one given input is enough.
    if (const std::string& named = NamedValue(options, Format::Page); !named.empty())
        jobs.front().Output(Format::Page) = outputs.Add(named);
    std::optional<std::size_t> report;
    if (options.PageBeside && !options.OutDir.empty()) {
        // Page names are relative to --out-dir, as the report's is: index.csv at the top clashes
        // with it, while sub/index.csv gives sub/index.html and does not.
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
    // Goes through the whole set, not the jobs, so the report and the named outputs are checked
    // against the inputs too.
    for (std::size_t i = 0; i < outputs.Size(); ++i) targets.push_back(outputs.Target(i));
    RefuseOutputsThatAreInputs(inputs, targets);
    return report;
}

}  // namespace wvad
