// Paths for the system's calls: the \\?\ form of long Windows paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "system/paths/system_path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace wvad {
namespace {

namespace fs = std::filesystem;

TEST(LongPathForm, PrefixesDrivePathsAndRewritesUncOnes) {
    const struct {
        const wchar_t* Absolute;
        const wchar_t* Long;
    } cases[] = {
        {L"C:\\data\\bars.csv", L"\\\\?\\C:\\data\\bars.csv"},
        {L"\\\\server\\share\\bars.csv", L"\\\\?\\UNC\\server\\share\\bars.csv"},
        {L"\\\\?\\C:\\data\\bars.csv", L"\\\\?\\C:\\data\\bars.csv"},
        {L"\\\\?\\UNC\\server\\share\\bars.csv", L"\\\\?\\UNC\\server\\share\\bars.csv"},
        {L"\\\\.\\COM1", L"\\\\.\\COM1"},
        {L"\\??\\C:\\data", L"\\??\\C:\\data"},
    };
    // The loop shares one assertion, so the streamed path tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(LongPathForm(c.Absolute), c.Long) << fs::path(c.Absolute).string();
}

TEST(SystemStatus, TellsAMissingFileFromAFolder) {
    std::error_code error;
    EXPECT_EQ(SystemStatus(fs::current_path() / "no such file here", error).type(), fs::file_type::not_found);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs::is_directory(SystemStatus(fs::current_path(), error)));
    // error still holds the missing file's code from the first call, so this also checks that a
    // success clears it.
    EXPECT_FALSE(error);
}

#if defined(_WIN32)
// Sixty folders of five letters: over 300 characters below the current folder.
std::wstring LongRelativePath() {
    std::wstring path;
    // Each piece, such as f1000 and its backslash, is 6 characters: 60 of them make 360, past the
    // 260 of MAX_PATH.
    for (int i = 0; i < 60; ++i) path += L"f" + std::to_wstring(1000 + i) + L"\\";
    return path + L"bars.csv";
}

TEST(SystemPath, LeavesPathsThatFitAsGiven) {
    EXPECT_EQ(SystemPath(L"bars.csv").native(), L"bars.csv");
    EXPECT_EQ(SystemPath(L"C:/data/../bars.csv").native(), L"C:/data/../bars.csv");
}

TEST(SystemPath, GivesALongPathItsFullNormalisedForm) {
    const std::wstring relative = LongRelativePath();
    // Windows does not resolve dots or forward slashes behind \\?\, so they have to be gone before
    // the prefix is added.
    const std::wstring written = L"./x/../" + relative;  // "." and "..", and forward slashes
    std::wstring expected = fs::current_path().native();
    if (expected.back() != L'\\') expected += L'\\';
    expected = L"\\\\?\\" + expected + relative;
    EXPECT_EQ(SystemPath(written).native(), expected);
}

TEST(SystemPath, GivesALongUncPathTheUncForm) {
    const std::wstring unc = L"\\\\server\\share\\" + LongRelativePath();
    EXPECT_EQ(SystemPath(unc).native(), L"\\\\?\\UNC\\server\\share\\" + LongRelativePath());
}

// The test's folders, deepest first, and the file; removed by the system's
// calls (std::filesystem::remove_all lists folders within MAX_PATH only).
void RemoveTree(const fs::path& top) {
    fs::path folder = top;
    for (int i = 0; i < 60; ++i) folder /= "f" + std::to_string(1000 + i);
    DeleteFileW(SystemPath(folder / "bars.csv").c_str());
    // RemoveDirectoryW takes only empty folders, hence the walk upwards, which ends after top
    // itself. Results are ignored, so a tree that is absent or half built is no error.
    for (; folder != top.parent_path(); folder = folder.parent_path()) RemoveDirectoryW(SystemPath(folder).c_str());
}

TEST(SystemPath, ReachesAFileBeyond260Characters) {
    const fs::path top = fs::current_path() / "system-path-test";
    // Clears what an interrupted run left behind; create_directory returns false for a folder that
    // exists, which would fail the assertion below.
    RemoveTree(top);
    std::error_code error;
    ASSERT_TRUE(fs::create_directory(top, error)) << error.message();
    fs::path folder = top;
    for (int i = 0; i < 60; ++i) {
        folder /= "f" + std::to_string(1000 + i);
        ASSERT_TRUE(fs::create_directory(SystemPath(folder), error)) << error.message();
    }
    const fs::path file = folder / "bars.csv";
    ASSERT_GT(file.native().size(), 300u);
    // The unnamed stream closes at the end of the statement, so the file is complete for the
    // status call and no longer open when RemoveTree deletes it.
    std::ofstream(SystemPath(file)) << "Date,Open,High,Low,Close,Volume\n";
    const auto status = SystemStatus(file, error);
    EXPECT_TRUE(fs::is_regular_file(status)) << error.message();
    EXPECT_NE(status.permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_TRUE(fs::is_directory(SystemStatus(folder, error)));
    RemoveTree(top);
    EXPECT_FALSE(fs::exists(top));
}
#else
TEST(SystemPath, IsThePathItself) {
    // Nothing is opened here, so the name may be longer than a file system takes.
    const std::string longName(400, 'a');
    EXPECT_EQ(SystemPath("x/../" + longName).native(), "x/../" + longName);
}
#endif

}  // namespace
}  // namespace wvad
