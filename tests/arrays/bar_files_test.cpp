// The kernel against the module over the project's own bar files: those the
// program's plots are pinned by (a .wvad.csv beside them) and the sample,
// read as the program reads them, for lengths from 1 to past the bar count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "program/input/read_bar_file.h"
#include "tests/arrays/against_module.h"

namespace wvad {

namespace {

const std::filesystem::path kSource = WVAD_SOURCE_DIR;

std::vector<std::string> BarFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kSource / "tests/program/data")) {
        const std::filesystem::path path = entry.path();
        if (path.extension() != ".csv" || path.stem().extension() == ".wvad") continue;
        if (std::filesystem::exists(std::filesystem::path(path).replace_extension(".wvad.csv")))
            files.push_back(path.lexically_relative(kSource).generic_string());
    }
    std::sort(files.begin(), files.end());
    files.push_back("data/sample-daily.csv");
    return files;
}

std::vector<HostBar> ReadBars(const std::string& file) {
    return ReadBarFile((kSource / file).string(), file, ReaderSettings{}).Bars;
}

// Stands for a length past the file's last bar, where every sum reads
// before bar 0.
constexpr int kPastTheBars = 0;
constexpr int kLengths[] = {1, 2, 3, 6, 24, 100, kPastTheBars};

double Length(int length, std::size_t bars) {
    return length == kPastTheBars ? static_cast<double>(bars + 7) : length;
}

class BarFile : public testing::TestWithParam<std::string> {
protected:
    const std::vector<HostBar> bars_ = ReadBars(GetParam());
};

TEST_P(BarFile, WholeHistoryAsOneCall) {
    ASSERT_FALSE(bars_.empty());
    std::vector<Parameters> all = {{}, {10}};
    for (int sum : kLengths)
        for (int avg : kLengths) all.push_back({Length(sum, bars_.size()), Length(avg, bars_.size())});
    for (const Parameters& params : all) {
        SCOPED_TRACE(testing::PrintToString(params));
        ExpectHistoryAsModule(bars_, params);
    }
}

// Each length once as the sum's and once as the average's.
TEST_P(BarFile, TickByTickAsTheLiveFeed) {
    std::vector<Parameters> all = {{}, {10}};
    for (std::size_t i = 0; i < std::size(kLengths); ++i)
        all.push_back({Length(kLengths[i], bars_.size()), Length(kLengths[std::size(kLengths) - 1 - i], bars_.size())});
    for (const Parameters& params : all) {
        SCOPED_TRACE(testing::PrintToString(params));
        ExpectLiveAsModule(TickByTick(bars_, 3), params);
    }
}

INSTANTIATE_TEST_SUITE_P(ProjectBars, BarFile, testing::ValuesIn(BarFiles()), [](const auto& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

TEST(BarFiles, IncludeTheGoldenFile) {
    const auto files = BarFiles();
    EXPECT_NE(std::find(files.begin(), files.end(), "tests/program/data/golden-bars.csv"), files.end());
}

}  // namespace

}  // namespace wvad
