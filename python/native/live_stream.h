// One record fed tick by tick, as the platform feeds a live chart.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "python/native/plot_arrays.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"
#include "platform/loader/module_loader.h"

namespace wvad {

class LiveStream {
public:
    LiveStream(std::shared_ptr<const LoadedModule> module, std::vector<double> parameters);
    // Rebuilt over `bars` in one call, as a chart opens on a history; the
    // last bar may still be updated.
    LiveStream(std::shared_ptr<const LoadedModule> module, std::vector<double> parameters,
               const std::vector<HostBar>& bars);

    // Each runs the module once and gives the last bar's plots.
    std::vector<std::pair<std::string, double>> Append(const HostBar& bar);
    std::vector<std::pair<std::string, double>> Update(const HostBar& bar);  // std::out_of_range without bars

    std::vector<PlotValues> Plots() const;
    std::vector<HostBar> Bars() const;
    std::int32_t BarCount() const;
    std::pair<std::int32_t, std::int32_t> Lookback() const;  // MaxLookback, LookbackExceeded

private:
    std::vector<std::pair<std::string, double>> Advance(const HostBar& bar, Tick tick);

    std::shared_ptr<const LoadedModule> module_;
    mutable std::mutex mutex_;  // Python threads may share a stream while the interpreter lock is released
    HostRecord record_;
};

}  // namespace wvad
