/*
 * Keeps one record alive between ticks and runs the module against it, so plots, bars and lookback
 * figures come from the same accumulated state. Append and Update differ only in the tick kind
 * they give Advance, which feeds the bar and then reads the last bar's plots. Advance and the
 * readers take the same mutex, so a reader sees the record between ticks and not halfway through
 * one.
 */
#include "python/native/live_stream.h"

#include <limits>
#include <stdexcept>

namespace wvad {

LiveStream::LiveStream(std::shared_ptr<const LoadedModule> module, std::vector<double> parameters)
    : module_(std::move(module)) {
    record_.SetParameters(parameters);
}

LiveStream::LiveStream(std::shared_ptr<const LoadedModule> module, std::vector<double> parameters,
                       const std::vector<HostBar>& bars)
    : module_(std::move(module)) {
    // The parameters go in before Feed, which is handed the module's function for the history.
    record_.SetParameters(parameters);
    Feed(module_->Execute(), bars, record_);
}

std::vector<std::pair<std::string, double>> LiveStream::Append(const HostBar& bar) { return Advance(bar, Tick::NewBar); }

std::vector<std::pair<std::string, double>> LiveStream::Update(const HostBar& bar) {
    return Advance(bar, Tick::SameBar);
}

std::vector<std::pair<std::string, double>> LiveStream::Advance(const HostBar& bar, Tick tick) {
    const std::lock_guard lock(mutex_);
    // Checked before the feed, so a refused bar leaves the record as it was. An update adds no bar
    // and passes even at the limit.
    if (tick == Tick::NewBar && record_.BarCount() == std::numeric_limits<std::int32_t>::max())
        throw std::length_error("more than 2147483647 bars");
    FeedTick(module_->Execute(), bar, tick, record_);
    const std::int32_t last = record_.BarCount() - 1;
    std::vector<std::pair<std::string, double>> values;
    values.reserve(record_.Plots().size());
    // A plot without a value on this bar still gets its pair, with NaN.
    for (const PlotLine& line : record_.Plots())
        values.emplace_back(line.Name(), line.At(last).value_or(std::numeric_limits<double>::quiet_NaN()));
    return values;
}

std::vector<PlotValues> LiveStream::Plots() const {
    const std::lock_guard lock(mutex_);
    return CollectPlots(record_, record_.BarCount());
}

std::vector<HostBar> LiveStream::Bars() const {
    const std::lock_guard lock(mutex_);
    std::vector<HostBar> bars;
    bars.reserve(static_cast<std::size_t>(record_.BarCount()));
    for (std::int32_t i = 0; i < record_.BarCount(); ++i) bars.push_back(record_.Bar(i));
    return bars;
}

std::int32_t LiveStream::BarCount() const {
    const std::lock_guard lock(mutex_);
    return record_.BarCount();
}

std::pair<std::int32_t, std::int32_t> LiveStream::Lookback() const {
    const std::lock_guard lock(mutex_);
    return {record_.Record().MaxLookback, record_.Record().LookbackExceeded};
}

}  // namespace wvad
