/*
 * Builds one report row per job and hands the finished market report to the run's outputs.
 * WriteReport starts from the figures in a job's Row, then sets the name and the link itself. Both
 * come from the job's paths: ReportName makes the text a reader sees, RelativeUrl the address a
 * browser follows. ReportUrlFromPage gives the way back from a page.
 */
#include "program/run_report.h"

#include <cstdio>

#include "module/host/contract.h"
#include "program/input/file_names.h"
#include "program/input/shown_text.h"
#include "program/output/market_report.h"
#include "program/output/number_text.h"
#include "program/run_plan.h"

namespace wvad {

namespace {

std::string LengthsText(const RunSettings& settings) {
    using indicator::kAvgLength, indicator::kParameters, indicator::kSumLength;
    // One given parameter is enough to name both lengths; with none given, lengths of 10 and 5
    // would read "default lengths 10, 5".
    const bool given = !settings.Parameters.empty();
    std::string text = given ? std::string(kParameters[kSumLength].Name) + " " : "default lengths ";
    AppendShortest(text, settings.LengthOf(kSumLength));
    text += given ? ", " + std::string(kParameters[kAvgLength].Name) + " " : ", ";
    AppendShortest(text, settings.LengthOf(kAvgLength));
    return text;
}

// What the report calls a file: its path below the folder it was found in.
std::string ReportName(const Job& job) {
    if (job.Input == "-") return "<stdin>";
    std::string name;
    for (const auto& part : job.Relative) {
        if (!name.empty()) name += '/';
        name += ShownName(Utf8Name(part));
    }
    return name;
}

}  // namespace

std::string RelativeUrl(const std::filesystem::path& relative) {
    std::string url;
    for (const auto& part : relative) {
        if (!url.empty()) url += '/';
        // Read as unsigned char, so that a UTF-8 byte above 127 is not sign-extended: 0xC3 becomes
        // %C3, not %FFFFFFC3.
        for (const unsigned char c : Utf8Name(part)) {
            const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                    c == '-' || c == '.' || c == '_' || c == '~';
            if (unreserved) {
                url += static_cast<char>(c);
            } else {
                // Room for '%', two hex digits and the terminating zero.
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                url += escaped;
            }
        }
    }
    return url;
}

std::string ReportUrlFromPage(const std::filesystem::path& page) {
    std::string url;
    // One step up for each folder above the page, "." not counted: a/b/x.html gives "../../"
    // before the report's name.
    for (const auto& part : page.parent_path())
        if (part != ".") url += "../";
    return url + kReportName;
}

void WriteReport(const std::vector<Job>& jobs, std::size_t output, const RunSettings& settings, int crossedWithin,
                 OutputSet& outputs) {
    std::vector<ReportRow> rows;
    rows.reserve(jobs.size());
    for (const Job& job : jobs) {
        ReportRow row = job.Row.value_or(ReportRow{});
        row.Name = ReportName(job);
        row.Link = RelativeUrl(PageName(job));
        rows.push_back(std::move(row));
    }
    outputs.Write(output, MarketReport(rows, {LengthsText(settings), crossedWithin}));
}

}  // namespace wvad
