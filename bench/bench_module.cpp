/*
 * Loads the module on first use and keeps one generated bar series per requested count, from which
 * each new record is filled.
 */
#include "bench/bench_module.h"

#include <map>

#include "platform/feed/feed.h"
#include "platform/loader/module_loader.h"
#include "testing/bars.h"

namespace wvad {

ExecuteFunction ModuleExecute() {
    static const LoadedModule module(WVAD_MODULE_PATH);
    return module.Execute();
}

const std::vector<HostBar>& BenchBars(std::size_t count) {
    // Inserting into a map moves no existing element, so a reference returned for one count stays
    // valid when another is added.
    static std::map<std::size_t, std::vector<HostBar>> made;
    auto& bars = made[count];
    if (bars.empty()) bars = DailyBars(count, 20100101);
    return bars;
}

std::unique_ptr<HostRecord> FreshRecord(std::size_t count) {
    auto host = std::make_unique<HostRecord>();
    DeliverBars(BenchBars(count), *host);
    return host;
}

}  // namespace wvad
