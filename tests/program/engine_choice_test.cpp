// Which lengths the array kernel takes in the module's place; the rest go to
// the module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program/engine_choice.h"

namespace wvad {
namespace {

TEST(CoveredLengths, WholeLengthsFromOneToTenMillionOnly) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        std::vector<double> parameters;
        std::optional<std::pair<int, int>> expected;
    } cases[] = {
        {{}, std::pair{24, 6}},               // none: the module's defaults
        {{10}, std::pair{10, 6}},             // one: AvgLength at its default, as the module reads it
        {{1, 10'000'000}, std::pair{1, 10'000'000}},
        {{10'000'001, 6}, std::nullopt},
        {{3e9, 6}, std::nullopt},             // past int32: refused, not wrapped
        {{24, 0}, std::nullopt},
        {{-0.0, 6}, std::nullopt},
        {{-3, 6}, std::nullopt},
        {{2.5, 6}, std::nullopt},
        {{24, 1.0000000000000002}, std::nullopt},
        {{std::nan(""), 6}, std::nullopt},
        {{24, kInf}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto covered = CoveredLengths(c.parameters);
        SCOPED_TRACE(c.parameters.empty() ? -1.0 : c.parameters[0]);
        ASSERT_EQ(covered.has_value(), c.expected.has_value());
        if (covered) {
            EXPECT_EQ(covered->Sum, c.expected->first);
            EXPECT_EQ(covered->Avg, c.expected->second);
        }
    }
}

TEST(ChooseEngine, TheModuleUnlessTheKernelIsAskedForAndCovers) {
    EXPECT_FALSE(ChooseEngine(Engine::Module, {}, "").Kernel);
    EXPECT_TRUE(ChooseEngine(Engine::Module, {2.5, 6}, "").Notes.empty());
    const EngineChoice kernel = ChooseEngine(Engine::Arrays, {10, 3}, "");
    ASSERT_TRUE(kernel.Kernel);
    EXPECT_TRUE(kernel.Notes.empty());
    const EngineChoice fallBack = ChooseEngine(Engine::Arrays, {2.5, 6}, "m.so");
    EXPECT_FALSE(fallBack.Kernel);
    ASSERT_EQ(fallBack.Notes.size(), 1u);  // the module runs: --module is used, no note about it
    EXPECT_NE(fallBack.Notes[0].find("SumLength 2.5"), std::string::npos);
}

}  // namespace
}  // namespace wvad
