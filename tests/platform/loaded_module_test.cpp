// The module as the host meets it: the shared library, loaded by path.
#include <gtest/gtest.h>

#include <vector>

#include "testing/bars.h"
#include "tests/support/plot_values.h"
#include "platform/loader/module_loader.h"

#ifndef WVAD_MODULE_PATH
#error "WVAD_MODULE_PATH names the built module"
#endif

namespace wvad {

namespace {

TEST(LoadedModule, EvaluatesLikeTheModulesCode) {
    const LoadedModule module(WVAD_MODULE_PATH);
    const auto bars = DailyBars(500, 99);
    HostRecord loaded;
    HostRecord linked;
    DeliverBars(bars, loaded);
    DeliverBars(bars, linked);
    ExecuteOnce(module.Execute(), loaded);
    ExecuteOnce(&Execute, linked);
    for (auto name : {kWvad, kWvadAvg, kZeroLine}) {
        EXPECT_TRUE(SameBits(PlotValues(loaded, name), PlotValues(linked, name))) << name;
    }
    EXPECT_EQ(loaded.Record().SeriesIndex, linked.Record().SeriesIndex);
}

// The record's containers cross the module boundary both ways: storage the
// module allocated is released by the host and the other way round. With a
// runtime per image (two heaps) this corrupts the heap or aborts.
TEST(LoadedModule, SharesOneHeapWithTheHostForTheRecordsContainers) {
    const LoadedModule module(WVAD_MODULE_PATH);
    const auto bars = DailyBars(500, 7);
    const std::vector<HostBar> firstBars(bars.begin(), bars.begin() + 300);
    const std::vector<HostBar> laterBars(bars.begin() + 300, bars.end());
    HostRecord linked;
    Feed(&Execute, bars, linked);
    {
        HostRecord host;
        DeliverBars(firstBars, host);
        ExecuteOnce(module.Execute(), host);
        CVQBaseData& record = host.Record();
        ASSERT_FALSE(record.SeriesStore.empty());

        // The host grows every container the module filled, releasing the
        // module's storage; the lists are then one value short of full, so
        // the module's next call reallocates them and releases the host's.
        for (auto& list : record.SeriesStore) list.reserve(list.size() + 1);
        record.SeriesStore.reserve(record.SeriesStore.size() + 1);
        auto index = record.SeriesIndex;
        record.SeriesIndex.swap(index);
        index.clear();

        DeliverBars(laterBars, host);
        ExecuteOnce(module.Execute(), host);
        for (auto name : {kWvad, kWvadAvg, kZeroLine}) {
            EXPECT_TRUE(SameBits(PlotValues(host, name), PlotValues(linked, name))) << name;
        }
        EXPECT_EQ(record.SeriesIndex, linked.Record().SeriesIndex);
        EXPECT_EQ(record.SeriesStore, linked.Record().SeriesStore);
    }  // the host destroys the record with what the module's second call added
}

TEST(LoadedModule, RefusesAPathThatIsNoModuleWithTheReason) {
    try {
        const LoadedModule module(WVAD_MODULE_PATH ".missing");
        FAIL() << "loaded a missing file";
    } catch (const ModuleLoadError& error) {
        EXPECT_NE(std::string(error.what()).find(".missing"), std::string::npos) << error.what();
    }
}

}  // namespace

}  // namespace wvad
