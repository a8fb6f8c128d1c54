#include "platform/record/host_record.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace wvad {

std::optional<double> PlotLine::At(std::int32_t bar) const {
    if (bar < 0 || bar >= Size() || !plotted_[static_cast<std::size_t>(bar)]) return std::nullopt;
    return values_[static_cast<std::size_t>(bar)];
}

void PlotLine::CopyTo(double* out, std::int32_t count, double unplotted) const {
    const std::int32_t held = std::clamp(count, 0, Size());
    std::copy_n(values_.begin(), held, out);
    for (std::int32_t bar = 0; bar < held; ++bar)
        if (!plotted_[static_cast<std::size_t>(bar)]) out[bar] = unplotted;
    std::fill(out + held, out + std::max(count, held), unplotted);
}

bool PlotLine::EveryBarPlotted() const { return std::find(plotted_.begin(), plotted_.end(), false) == plotted_.end(); }

void PlotLine::Set(std::int32_t bar, double value) {
    if (bar < 0) throw std::out_of_range("plot before the first bar");
    const auto at = static_cast<std::size_t>(bar);
    // The common case, the next bar with room in both lists: appends that
    // cannot fail.
    if (at == values_.size() && at < values_.capacity() && at < plotted_.capacity()) {
        values_.push_back(value);
        plotted_.push_back(true);
        return;
    }
    if (at >= values_.size()) {
        // Room for both lists first: a failed allocation then leaves them as
        // long as each other, and the growth below cannot fail.
        if (values_.capacity() <= at) values_.reserve(std::max(at + 1, 2 * values_.capacity()));
        if (plotted_.capacity() <= at) plotted_.reserve(std::max(at + 1, 2 * plotted_.capacity()));
        values_.resize(at + 1, 0.0);
        plotted_.resize(at + 1, false);
    }
    values_[at] = value;
    plotted_[at] = true;
}

void PlotLine::Reserve(std::size_t bars) {
    values_.reserve(bars);
    plotted_.reserve(bars);
}

void PlotLine::PlotEveryBar(std::vector<double> values) {
    std::vector<bool> plotted(values.size(), true);  // may throw: nothing changed yet
    values_ = std::move(values);
    plotted_ = std::move(plotted);
}

HostRecord::HostRecord() : sourceLists_(1) {
    sourceLists_[0].emplace_back();
    Publish();
}

void HostRecord::Publish() {
    record_.DataSources = sourceLists_.data();
    AttachHostHooks(record_, this);
}

void HostRecord::AppendBar(const HostBar& bar) { sourceLists_[0][0].Bars.push_back(EncodeBar(bar)); }

void HostRecord::ReserveBars(std::size_t count) { sourceLists_[0][0].Bars.reserve(count); }

MemoryBlock HostRecord::BarRoom() {
    auto& bars = sourceLists_[0][0].Bars;
    return {bars.data() + bars.size(), (bars.capacity() - bars.size()) * sizeof(CBarRecord)};
}

void HostRecord::RewriteLastBar(const HostBar& bar) {
    auto& bars = sourceLists_[0][0].Bars;
    if (bars.empty()) throw std::out_of_range("no bar to rewrite");
    bars.back() = EncodeBar(bar);
}

std::int32_t HostRecord::BarCount() const {
    return static_cast<std::int32_t>(sourceLists_[0][0].Bars.size());
}

HostBar HostRecord::Bar(std::int32_t index) const {
    return DecodeBar(sourceLists_[0][0].Bars.at(static_cast<std::size_t>(index)));
}

std::span<const CBarRecord> HostRecord::Bars() const { return sourceLists_[0][0].Bars; }

void HostRecord::ReleaseBars() { std::vector<CBarRecord>().swap(sourceLists_[0][0].Bars); }

void HostRecord::SetParameters(const std::vector<double>& values) {
    std::vector<CParamRecord> params(values.size(), CParamRecord{});
    for (std::size_t i = 0; i < values.size(); ++i) params[i].Value = values[i];
    record_.Params = std::move(params);
}

CSourceList& HostRecord::SourceList(std::size_t index) { return sourceLists_.at(index); }

void HostRecord::AddSourceList() {
    sourceLists_.emplace_back();
    Publish();
}

const PlotLine* HostRecord::FindPlot(std::string_view name) const {
    const auto found = plotIndex_.find(name);
    return found == plotIndex_.end() ? nullptr : &plots_[found->second];
}

// The name expected next is checked first; any other goes through the index,
// so a plot costs the same however many names there are.
void HostRecord::Plot(std::int32_t bar, const std::string& name, double value) {
    if (nextPlot_ >= plots_.size() || plots_[nextPlot_].Name() != name) {
        const auto found = plotIndex_.find(name);
        if (found != plotIndex_.end()) {
            nextPlot_ = found->second;
        } else {
            // Made and given room first, so a failure leaves no index entry
            // without its line.
            PlotLine line(name);
            // A line is plotted on every bar the record holds, or nearly.
            line.Reserve(static_cast<std::size_t>(BarCount()));
            if (plots_.size() == plots_.capacity()) plots_.reserve(plots_.empty() ? 4 : 2 * plots_.size());
            plotIndex_.emplace(name, plots_.size());
            nextPlot_ = plots_.size();
            plots_.push_back(std::move(line));
        }
    }
    plots_[nextPlot_].Set(bar, value);
    if (++nextPlot_ == plots_.size()) nextPlot_ = 0;
}

void HostRecord::BarCheckedOut(std::int32_t /*bar*/) { ++checkouts_; }

}  // namespace wvad
