// Where the program's bars meet the host's record: the program's bars handed
// to the feed as the host's, and what the evaluation left (the record's bars
// and plots, or the array kernel's lines) shown to the outputs in the
// program's own types, read in place. Only this side knows the host's types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/feed/feed.h"
#include "platform/record/host_record.h"
#include "platform/sysfuncs/host_bar.h"
#include "program/input/bar.h"
#include "program/input/time_texts.h"
#include "program/output/evaluated.h"

namespace wvad {

HostBar HostBarOf(const Bar& bar);
inline Bar BarOf(const HostBar& bar) { return {bar.Time, bar.Open, bar.High, bar.Low, bar.Close, bar.Volume}; }
std::vector<HostBar> HostBarsOf(std::span<const Bar> bars);
std::vector<Bar> BarsOf(std::span<const HostBar> bars);

// The program's bars as a feed's source. Given the vector itself, it lets
// the bars go as soon as the record holds them all: the record then holds
// the only copy while the module runs.
class ProgramBars final : public BarSource {
public:
    explicit ProgramBars(std::span<const Bar> bars) : bars_(bars) {}
    explicit ProgramBars(std::vector<Bar>& owned) : bars_(owned), owned_(&owned) {}
    std::size_t Count() const override { return bars_.size(); }
    HostBar At(std::size_t index) const override { return HostBarOf(bars_[index]); }
    void Delivered() override;

private:
    std::span<const Bar> bars_;
    std::vector<Bar>* owned_ = nullptr;
};

// The record's bars, read where the record keeps them, while it holds them
// all as they were when the view was made.
class RecordBars final : public BarView {
public:
    explicit RecordBars(const HostRecord& record) : bars_(record.Bars()) {}
    std::size_t size() const override { return bars_.size(); }
    Bar operator[](std::size_t index) const override { return BarOf(DecodeBar(bars_[index])); }
    void Copy(std::size_t first, std::size_t count, Bar* out) const override {
        for (std::size_t i = 0; i < count; ++i) out[i] = BarOf(DecodeBar(bars_[first + i]));
    }

private:
    std::span<const CBarRecord> bars_;
};

// One of the host's plot lines as the outputs read it.
class HostPlotSeries final : public PlotSeries {
public:
    explicit HostPlotSeries(const PlotLine& line) : line_(&line), everyBar_(line.EveryBarPlotted()) {}
    std::size_t Size() const override { return static_cast<std::size_t>(line_->Size()); }
    std::optional<double> At(std::size_t bar) const override { return line_->At(static_cast<std::int32_t>(bar)); }
    std::span<const double> EveryBar() const override { return everyBar_ ? line_->Values() : std::span<const double>(); }

private:
    const PlotLine* line_;
    bool everyBar_;
};

// What the outputs read of one evaluation: views of the plot lines (the
// record's or the kernel's), each named for people and given the role the
// description names it by, and of the bars; valid while those are.
class HostEvaluation {
public:
    HostEvaluation(const BarView& bars, const TimeTexts& times, std::span<const PlotLine> lines,
                   std::int32_t maxLookback, double averageLength);
    // The record's own bars and plots.
    HostEvaluation(const HostRecord& record, const TimeTexts& times, double averageLength);
    HostEvaluation(const HostEvaluation&) = delete;
    HostEvaluation& operator=(const HostEvaluation&) = delete;

    Evaluated View() const { return {*bars_, times_, plots_}; }
    const PlotTable& Plots() const { return plots_; }

private:
    void Show(std::span<const PlotLine> lines, std::int32_t maxLookback, double averageLength);

    std::optional<RecordBars> recordBars_;
    const BarView* bars_;
    const TimeTexts& times_;
    std::vector<HostPlotSeries> values_;
    PlotTable plots_;
};

}  // namespace wvad
