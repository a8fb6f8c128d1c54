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

#include "program/output/commit_journal.h"
#include "program/output/file_sink.h"
#include "program/output/leftover_files.h"
#include "program/output/output_folder.h"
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

TEST_F(OutputSetTest, LockedTemporaryNamesAreToldFromEveryOther) {
    EXPECT_TRUE(IsLockedTemporaryName(TemporaryNameBeside(folder_ / "a.csv", TemporaryKind::Locked).filename().string()));
    EXPECT_FALSE(IsLockedTemporaryName(TemporaryNameBeside(folder_ / "a.csv").filename().string()));
    for (const char* other : {".wvad-0123456789abcdef.tmp", ".wvad-0123456789ABCDEF.part", ".wvad-0123456789abcde.part",
                              ".wvad-0123456789abcdef0.part", "wvad-0123456789abcdef.part", ".wvad-0123456789abcdef.part~"})
        EXPECT_FALSE(IsLockedTemporaryName(other)) << other;
}

// Of the files under the locked name, only those whose lock nobody holds;
// never one of the name that earlier versions gave, nor a folder.
TEST_F(OutputSetTest, OnlyUnlockedFilesUnderTheLockedNameAreReclaimed) {
    Put(Path(".wvad-00000000000000aa.part"), "left by a killed run");
    Put(Path(".wvad-00000000000000bb.tmp"), "an earlier version's");
    fs::create_directory(Path(".wvad-00000000000000cc.part"));
    FileSink live;
    bool taken = false;
    ASSERT_TRUE(live.CreateNew(Path(".wvad-00000000000000dd.part"), taken));
    ASSERT_EQ(live.Lock(Path(".wvad-00000000000000dd.part")), FileSink::LockResult::Locked);
    ASSERT_TRUE(live.Write("a live run's"));

    const ReclaimedFiles reclaimed = ReclaimLeftovers(folder_);
    EXPECT_EQ(reclaimed.Files, 1u);
    EXPECT_EQ(reclaimed.Bytes, std::string("left by a killed run").size());
    EXPECT_EQ(reclaimed.Names, std::vector<std::string>{".wvad-00000000000000aa.part"});
    EXPECT_EQ(Names(), (std::set<std::string>{".wvad-00000000000000bb.tmp", ".wvad-00000000000000cc.part",
                                              ".wvad-00000000000000dd.part"}));
    live.Close();
    EXPECT_EQ(ReclaimLeftovers(folder_).Names, std::vector<std::string>{".wvad-00000000000000dd.part"});
}

}  // namespace

#if !defined(_WIN32)
namespace {

// Between taking a leftover's lock and removing it, another file takes its
// name: that one stays, since it is not the file locked.
TEST_F(OutputSetTest, AFileSwappedInAfterTheLockIsTakenIsNotRemoved) {
    const std::string leftover = Path(".wvad-00000000000000aa.part");
    Put(leftover, "left by a killed run");
    Put(Path("swapped"), "someone else's");
    const ReclaimedFiles reclaimed = ReclaimLeftovers(folder_, [&](const fs::path& path) {
        EXPECT_EQ(path, fs::path(leftover));
        fs::rename(Path("swapped"), leftover);
    });
    EXPECT_EQ(reclaimed.Files, 0u);
    EXPECT_EQ(Read(leftover), "someone else's");
}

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

// A killed run's journal: "replaced.csv" had its new file renamed in, "made.csv"
// too, but the third of its targets, "pending.csv", did not: the commit is
// taken back. Where another file took a name since, it stays; a live run's
// journal and its unheld temporary file stay too.
TEST_F(OutputSetTest, AKilledRunsJournalIsTakenBackAndALiveOneLeftAlone) {
    const auto identity = [&](const std::string& name) { return *IdentityOf(Path(name)); };
    const auto hex = [](const std::string& name) {
        std::string text;
        for (const unsigned char c : name) text += "0123456789abcdef"[c >> 4], text += "0123456789abcdef"[c & 15];
        return text;
    };
    Put(Path("replaced.csv"), "new");
    Put(Path(".wvad-00000000000000b1.old"), "old");  // its backup
    Put(Path("made.csv"), "new");
    Put(Path(".wvad-00000000000000a3.part"), "new, not yet renamed");
    Put(Path("taken.csv"), "someone else's");  // renamed in by the run, then replaced
    Put(Path(".wvad-00000000000000d1-00000000000000e2.tmp"), "the killed run's unheld file");
    const auto line = [&](const std::string& made, const std::string& temporary, const std::string& target,
                          const std::string& backup, const std::string& old) {
        const FileIdentity m = identity(made);
        std::string text = std::to_string(m.Device) + " " + std::to_string(m.Index) + " " + hex(temporary) + " " +
                           hex(target) + " " + (backup.empty() ? "-" : hex(backup)) + " ";
        if (old.empty()) return text + "- -\n";
        const FileIdentity o = identity(old);
        return text + std::to_string(o.Device) + " " + std::to_string(o.Index) + "\n";
    };
    Put(Path("elsewhere"), "the file the run made for taken.csv");
    const std::string journal =
        "wvad commit journal 1\n" +
        line("replaced.csv", ".wvad-00000000000000a1.part", "replaced.csv", ".wvad-00000000000000b1.old",
             ".wvad-00000000000000b1.old") +
        line("made.csv", ".wvad-00000000000000a2.part", "made.csv", "", "") +
        line(".wvad-00000000000000a3.part", ".wvad-00000000000000a3.part", "pending.csv", "", "") +
        line("elsewhere", ".wvad-00000000000000a4.part", "taken.csv", "", "");
    Put(Path(".wvad-00000000000000d1.journal"), journal);
    fs::remove(Path("elsewhere"));

    OutputFolder folder(folder_, "test");
    CommitJournal live;
    ASSERT_TRUE(live.Create(folder));
    const std::string liveTemporary = live.TemporaryName();
    Put(Path(liveTemporary), "a live run's unheld file");

    const RecoveredFolder recovered = RecoverFolder(folder, "");
    EXPECT_EQ(recovered.Finished, 1u);
    EXPECT_EQ(recovered.RolledBack, 2u);
    EXPECT_EQ(recovered.LeftAlone, std::vector<std::string>{"taken.csv"});
    EXPECT_EQ(Read(Path("replaced.csv")), "old");
    EXPECT_EQ(Read(Path("taken.csv")), "someone else's");
    EXPECT_EQ(Names(), (std::set<std::string>{"replaced.csv", "taken.csv", live.Name(), liveTemporary}));
}

}  // namespace
#endif

}  // namespace wvad
