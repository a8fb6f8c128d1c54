// The host's owner of one indicator record: it creates the record with its
// containers, feeds it bars and parameters, and keeps what the module plots.
//
// Choices of this host:
// - bar record, 56 bytes: HostBar (host_bar.h), time as signed 64-bit Unix
//   seconds at 0, then Open, High, Low, Close, Volume and open interest as
//   doubles at 8, 16, 24, 32, 40 and 48;
// - source record, 72 bytes: the bar list at byte 48, the host's bytes
//   before it; parameter record, 56 bytes: the value at byte 8;
// - CurrentBar is the bar index, 0 on the first bar; the price accessors
//   serve the bar that CurrentBarIndex names in the source that DataIndex
//   names, and a bar or source outside the data raises std::out_of_range;
// - PlotNumeric keeps one value per plot name per bar, a later plot of the
//   same bar replacing the earlier; BarCheckout counts the bars checked out;
// - the record's first 40 bytes hold a pointer to this owner's hooks, which
//   is how the runtime library's CSystemFuncs, built from the record alone,
//   finds the plot buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "module/host/contract.h"
#include "platform/sysfuncs/host_bar.h"
#include "system/memory/page_prefault.h"
#include "platform/sysfuncs/host_hooks.h"

namespace wvad {

// The values of one plot name, one per bar; a bar never plotted holds none.
class PlotLine {
public:
    explicit PlotLine(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    std::optional<double> At(std::int32_t bar) const;
    std::int32_t Size() const { return static_cast<std::int32_t>(values_.size()); }
    void Set(std::int32_t bar, double value);
    void Reserve(std::size_t bars);  // room for `bars` values, so that plotting them does not regrow
    // Every bar [0, values.size()) plotted with these values, taken over without a copy.
    void PlotEveryBar(std::vector<double> values);
    // Bars [0, count) into `out`, `unplotted` where a bar holds no value.
    void CopyTo(double* out, std::int32_t count, double unplotted) const;
    // The values of bars [0, Size()), read in place; a bar never plotted holds 0.
    std::span<const double> Values() const { return values_; }
    bool EveryBarPlotted() const;

private:
    std::string name_;
    std::vector<double> values_;
    std::vector<bool> plotted_;
};

class HostRecord final : private HostHooks {
public:
    HostRecord();
    HostRecord(const HostRecord&) = delete;
    HostRecord& operator=(const HostRecord&) = delete;
    ~HostRecord() = default;

    CVQBaseData& Record() { return record_; }
    const CVQBaseData& Record() const { return record_; }

    // The first source's bars; the module evaluates these.
    void AppendBar(const HostBar& bar);
    void ReserveBars(std::size_t count);  // room for `count` bars in all, before appending many
    // The room reserved past the last bar: storage that appending fills.
    MemoryBlock BarRoom();
    void RewriteLastBar(const HostBar& bar);  // std::out_of_range without bars
    std::int32_t BarCount() const;
    HostBar Bar(std::int32_t index) const;
    // The bars as the record holds them, valid until bars are appended or released.
    std::span<const CBarRecord> Bars() const;
    // The bars' storage given back, leaving none: for a host that is done
    // calling the module and keeps only what it plotted.
    void ReleaseBars();

    // One parameter record per value, in order; none restores the defaults.
    void SetParameters(const std::vector<double>& values);

    // The host's further sources and source lists, which the module ignores.
    CSourceList& SourceList(std::size_t index);
    void AddSourceList();

    // Plots in the order their names were first plotted.
    const std::vector<PlotLine>& Plots() const { return plots_; }
    const PlotLine* FindPlot(std::string_view name) const;
    std::int64_t Checkouts() const { return checkouts_; }

private:
    void Plot(std::int32_t bar, const std::string& name, double value) override;
    void BarCheckedOut(std::int32_t bar) override;
    void Publish();

    std::vector<CSourceList> sourceLists_;
    CVQBaseData record_;
    std::vector<PlotLine> plots_;
    std::map<std::string, std::size_t, std::less<>> plotIndex_;  // name -> position in plots_
    std::size_t nextPlot_ = 0;  // the module plots its names in the same order on every bar
    std::int64_t checkouts_ = 0;
};

}  // namespace wvad
