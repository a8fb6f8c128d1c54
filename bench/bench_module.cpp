#include "bench/bench_module.h"

#include <map>

#include "testing/bars.h"
#include "platform/loader/module_loader.h"

ExecuteFunction ModuleExecute() {
    static const LoadedModule module(WVAD_MODULE_PATH);
    return module.Execute();
}

const std::vector<HostBar>& BenchBars(std::size_t count) {
    static std::map<std::size_t, std::vector<HostBar>> made;
    auto& bars = made[count];
    if (bars.empty()) bars = SyntheticDailyBars(static_cast<int>(count), 20100101);
    return bars;
}

std::unique_ptr<HostRecord> FreshRecord(std::size_t count) {
    auto host = std::make_unique<HostRecord>();
    for (const HostBar& bar : BenchBars(count)) host->AppendBar(bar);
    return host;
}
