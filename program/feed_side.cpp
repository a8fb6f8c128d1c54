/*
 * Converts bars between the program's type and the host's, and gathers an evaluation's lines into
 * the plot table the outputs read. Both HostEvaluation constructors end in Show, which wraps each
 * line in a series and points the table at it. Bars, times and lines are referenced, not copied,
 * so they must outlive the evaluation.
 */
#include "program/feed_side.h"

#include "module/host/description.h"
#include "program/input/gbk_to_utf8.h"

namespace wvad {

HostBar HostBarOf(const Bar& bar) {
    HostBar host;
    host.Time = bar.Time;
    host.Open = bar.Open;
    host.High = bar.High;
    host.Low = bar.Low;
    host.Close = bar.Close;
    host.Volume = bar.Volume;
    return host;
}

std::vector<HostBar> HostBarsOf(std::span<const Bar> bars) {
    std::vector<HostBar> out;
    out.reserve(bars.size());
    for (const Bar& bar : bars) out.push_back(HostBarOf(bar));
    return out;
}

std::vector<Bar> BarsOf(std::span<const HostBar> bars) {
    std::vector<Bar> out;
    out.reserve(bars.size());
    for (const HostBar& bar : bars) out.push_back(BarOf(bar));
    return out;
}

void ProgramBars::Delivered() {
    // Bars given as a span belong to someone else, so there is nothing to release.
    if (owned_ == nullptr) return;
    *owned_ = std::vector<Bar>();  // gives its storage back, as clear() would not
    // The span pointed into the storage just freed; from here Count() is 0.
    bars_ = {};
}

namespace {

std::optional<indicator::Role> RoleOf(const std::string& plotName) {
    for (const indicator::Output& output : indicator::kOutputs)
        if (output.PlotName == plotName) return output.Plays;
    return std::nullopt;
}

}  // namespace

HostEvaluation::HostEvaluation(const BarView& bars, const TimeTexts& times, std::span<const PlotLine> lines,
                               std::int32_t maxLookback, double averageLength)
    : bars_(&bars), times_(times) {
    Show(lines, maxLookback, averageLength);
}

// recordBars_ is declared before bars_, so it is already built when its address is taken.
HostEvaluation::HostEvaluation(const HostRecord& record, const TimeTexts& times, double averageLength)
    : recordBars_(std::in_place, record), bars_(&*recordBars_), times_(times) {
    Show(record.Plots(), record.Record().MaxLookback, averageLength);
}

void HostEvaluation::Show(std::span<const PlotLine> lines, std::int32_t maxLookback, double averageLength) {
    values_.reserve(lines.size());
    for (const PlotLine& line : lines) values_.emplace_back(line);
    plots_.MaxLookback = maxLookback;
    plots_.AverageLength = averageLength;
    // Addresses are taken only once values_ is complete, since growth could move its elements.
    for (std::size_t i = 0; i < lines.size(); ++i)
        plots_.Lines.push_back({PlotNameForPeople(lines[i].Name()), RoleOf(lines[i].Name()), &values_[i]});
}

}  // namespace wvad
