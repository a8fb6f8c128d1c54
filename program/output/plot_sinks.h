// The sinks of the formats in output_formats.h, each writing to one output
// of the run's OutputSet, and the report's row, which the market report
// shows once every file is done.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "program/output/html_page.h"
#include "program/output/output_set.h"
#include "program/output/plot_csv.h"
#include "program/output/plot_sink.h"
#include "program/output/report_row.h"

namespace wvad {

// Declines the bars, since PlotCsvWriter keeps only the times and the plot columns; the other
// sinks here keep the default and read them.
class CsvSink final : public PlotSink {
public:
    CsvSink(OutputSet& outputs, std::size_t output, int digits, int threads)
        : outputs_(outputs), output_(output), digits_(digits), threads_(threads) {}
    void Write(const Evaluated& evaluated) override;
    bool ReadsBars() const override { return false; }

private:
    // Held by reference, so the set must outlive the sink; output_ picks which of its outputs
    // Write fills.
    OutputSet& outputs_;
    std::size_t output_;
    int digits_, threads_;
};

class ChartSink final : public PlotSink {
public:
    ChartSink(OutputSet& outputs, std::size_t output, std::string title, int threads)
        : outputs_(outputs), output_(output), title_(std::move(title)), threads_(threads) {}
    void Write(const Evaluated& evaluated) override;

private:
    OutputSet& outputs_;
    std::size_t output_;
    std::string title_;
    int threads_;
};

class PageSink final : public PlotSink {
public:
    // The naming is taken by value and moved in, so the sink owns it; the library stays the
    // caller's and must outlive the sink.
    PageSink(OutputSet& outputs, std::size_t output, PageNaming naming, const PageLibrary& library)
        : outputs_(outputs), output_(output), naming_(std::move(naming)), library_(library) {}
    void Write(const Evaluated& evaluated) override;

private:
    OutputSet& outputs_;
    std::size_t output_;
    PageNaming naming_;
    const PageLibrary& library_;
};

// Writes to no output: Write assigns the summary to the caller's optional, which stays as it was
// until then and must outlive the sink. A second Write replaces the first row.
class ReportRowSink final : public PlotSink {
public:
    ReportRowSink(std::optional<ReportRow>& row, int crossedWithin) : row_(row), within_(crossedWithin) {}
    void Write(const Evaluated& evaluated) override { row_ = SummarizeForReport(evaluated, within_); }

private:
    std::optional<ReportRow>& row_;
    // SummarizeForReport counts a value below 1 as 1.
    int within_;
};

}  // namespace wvad
