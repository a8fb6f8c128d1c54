// The kernel against the module over the project's own bar files: those the
// program's plots are pinned by (a .wvad.csv beside them) and the sample,
// read as the program reads them, for lengths from 1 to past the bar count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/arrays/against_module.h"

namespace wvad {

namespace {

class BarFile : public testing::TestWithParam<std::string> {
protected:
    const std::vector<HostBar> bars_ = ReadProjectBars(GetParam());
};

TEST_P(BarFile, WholeHistoryAsOneCall) {
    ASSERT_FALSE(bars_.empty());
    for (const Parameters& params : BarFileHistoryParameters(bars_.size())) {
        SCOPED_TRACE(testing::PrintToString(params));
        ExpectHistoryAsModule(bars_, params);
    }
}

TEST_P(BarFile, TickByTickAsTheLiveFeed) {
    for (const Parameters& params : BarFileLiveParameters(bars_.size())) {
        SCOPED_TRACE(testing::PrintToString(params));
        ExpectLiveAsModule(TickByTick(bars_, kBarFileTicks), params);
    }
}

INSTANTIATE_TEST_SUITE_P(ProjectBars, BarFile, testing::ValuesIn(ProjectBarFiles()), [](const auto& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

TEST(BarFiles, IncludeTheGoldenFile) {
    const auto files = ProjectBarFiles();
    EXPECT_NE(std::find(files.begin(), files.end(), "tests/program/data/golden-bars.csv"), files.end());
}

}  // namespace

}  // namespace wvad
