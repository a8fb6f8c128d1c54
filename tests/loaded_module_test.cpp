// The module as the host meets it: the shared library, loaded by path.
#include <gtest/gtest.h>

#include <cstring>

#include "support/bars.h"
#include "support/evaluate.h"
#include "sysfuncs/module_loader.h"

#ifndef WVAD_MODULE_PATH
#error "WVAD_MODULE_PATH names the built module"
#endif

namespace {

// Two records get the same bars; one is evaluated by the loaded library, the other by the code
// linked into this test.
TEST(LoadedModule, EvaluatesLikeTheModulesCode) {
    const LoadedModule module(WVAD_MODULE_PATH);
    const auto bars = SyntheticDailyBars(500, 99);
    HostRecord loaded;
    HostRecord linked;
    AppendBars(loaded, bars);
    AppendBars(linked, bars);
    module.Execute()(&loaded.Record());
    Evaluate(linked);
    for (auto name : {kWvad, kWvadAvg, kZeroLine}) {
        const auto a = PlotValues(loaded, name);
        const auto b = PlotValues(linked, name);
        // Must stop the test on a mismatch, because memcmp below reads a.size() values from both
        // lists.
        ASSERT_EQ(a.size(), b.size());
        // Comparing bytes lets a NaN match the same NaN and tells -0.0 from 0.0, which == would
        // not.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << name;
    }
    EXPECT_EQ(loaded.Record().SeriesIndex, linked.Record().SeriesIndex);
}

// Only a ModuleLoadError passes; another exception type would escape the catch and fail the test.
TEST(LoadedModule, RefusesAPathThatIsNoModuleWithTheReason) {
    try {
        const LoadedModule module(WVAD_MODULE_PATH ".missing");
        FAIL() << "loaded a missing file";
    } catch (const ModuleLoadError& error) {
        EXPECT_NE(std::string(error.what()).find(".missing"), std::string::npos) << error.what();
    }
}

}  // namespace
