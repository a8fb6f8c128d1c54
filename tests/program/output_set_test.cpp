// The output set on its own: what the program's end-to-end cases cannot
// reach, a rename that fails after others have succeeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "program/output/file_sink.h"
#include "program/output/output_set.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

class OutputSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("output_set_test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

TEST_F(OutputSetTest, ARenameThatFailsPutsBackEveryTargetAlreadyRenamed) {
    Put(Path("replaced.csv"), "old");
    {
        OutputSet outputs;
        const auto replaced = outputs.Add(Path("replaced.csv"));
        const auto created = outputs.Add(Path("created.csv"));
        const auto blocked = outputs.Add(Path("blocked.csv"));
        outputs.Write(replaced, "new");
        outputs.Write(created, "new");
        outputs.Write(blocked, "new");
        // Between the checks and the renames, a folder takes the last one's place.
        fs::create_directories(Path("blocked.csv") + "/inside");
        EXPECT_THROW(outputs.Commit(), OutputError);
    }
    EXPECT_EQ(Read(Path("replaced.csv")), "old");
    EXPECT_EQ(Names(), (std::set<std::string>{"blocked.csv", "replaced.csv"}));
}

TEST_F(OutputSetTest, NothingAppearsUntilCommitAndNothingStaysWithout) {
    {
        OutputSet outputs;
        outputs.Write(outputs.Add(Path("made/deeper/a.csv"), true), "a");
        EXPECT_FALSE(fs::exists(Path("made/deeper/a.csv")));
    }
    EXPECT_TRUE(Names().empty());
    {
        OutputSet outputs;
        outputs.Write(outputs.Add(Path("made/deeper/a.csv"), true), "a");
        outputs.Commit();
    }
    EXPECT_EQ(Read(Path("made/deeper/a.csv")), "a");
    EXPECT_EQ(fs::directory_iterator(folder_ / "made" / "deeper")->path().filename(), "a.csv");
}

// A long output is made as it is written; a piece that cannot be made
// leaves no temporary file behind.
TEST_F(OutputSetTest, PiecesAreWrittenInTurnAndAFailedPieceLeavesNothing) {
    const auto pieces = [](std::vector<std::string> texts, bool failLast) {
        return [texts = std::move(texts), failLast, next = std::size_t{0}]() mutable -> std::string_view {
            if (next == texts.size()) {
                if (failLast) throw std::runtime_error("no piece");
                return {};
            }
            return texts[next++];
        };
    };
    {
        OutputSet outputs;
        const auto output = outputs.Add(Path("a.csv"));
        EXPECT_THROW(outputs.WriteInPieces(output, pieces({"time\n", "1\n"}, true)), std::runtime_error);
        EXPECT_TRUE(Names().empty());
    }
    {
        OutputSet outputs;
        outputs.WriteInPieces(outputs.Add(Path("a.csv")), pieces({"time\n", "1\n", "2\n"}, false));
        outputs.Commit();
    }
    EXPECT_EQ(Read(Path("a.csv")), "time\n1\n2\n");
}

TEST_F(OutputSetTest, TemporaryNamesAreFreshAndShort) {
    std::set<std::string> names;
    const fs::path target = folder_ / std::string(255 - 4, 'x').append(".csv");
    for (int i = 0; i < 1000; ++i) {
        const fs::path name = TemporaryNameBeside(target);
        EXPECT_EQ(name.parent_path(), folder_);
        EXPECT_LE(name.filename().string().size(), 32u);
        names.insert(name.filename().string());
    }
    EXPECT_EQ(names.size(), 1000u);
}

}  // namespace

#if !defined(_WIN32)
namespace {

TEST_F(OutputSetTest, ATemporaryFileIsNeverMadeThroughALink) {
    Put(Path("elsewhere.csv"), "keep");
    fs::create_symlink(Path("elsewhere.csv"), Path("planted"));
    fs::create_symlink(Path("nowhere.csv"), Path("dangling"));
    for (const char* name : {"planted", "dangling"}) {
        FileSink sink;
        bool taken = false;
        EXPECT_FALSE(sink.CreateNew(Path(name), taken)) << name;
        EXPECT_TRUE(taken) << name;
    }
    EXPECT_EQ(Read(Path("elsewhere.csv")), "keep");
    EXPECT_FALSE(fs::exists(Path("nowhere.csv")));
}

}  // namespace
#endif

}  // namespace wvad
