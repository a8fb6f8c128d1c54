// The output set on its own: what the program's end-to-end cases cannot
// reach, a rename that fails after others have succeeded, an access list
// that cannot be copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

#include "program/output/file_permissions.h"

#include "program/output/commit_journal.h"
#include "program/output/file_sink.h"
#include "program/output/leftover_files.h"
#include "program/output/output_folder.h"
#include "program/output/output_set.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

// Checks files that are written under temporary names and take their real names on commit, and the
// reclaiming of temporaries a dead run left. The fixture gives each test an empty folder; a test
// acts on it through OutputSet, FileSink or ReclaimLeftovers, then compares the names and contents
// found there. An OutputSet is driven in the order Add, Write or WriteInPieces, Commit, and it
// sits in an inner scope so that its destructor has run before the final look at the folder. The
// last two tests rely on POSIX renames and symbolic links and are built only outside Windows.
class OutputSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the folder's, so different tests run at once in
        // separate processes do not empty each other's folder.
        folder_ = fs::temp_directory_path() /
                  ("output_set_test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed never reached TearDown; its files would otherwise show up in
        // Names() and fail the exact comparisons.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // A file that cannot be opened reads as the empty text, so comparing with a non-empty text
    // also proves that the file exists. Binary mode keeps line ends as they are on disk.
    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the caller's next step. A file already there is overwritten.
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    // Lists the top level only, folders as well as files. Temporary files count too, so an exact
    // comparison also shows that none was left.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

// One target exists beforehand, one does not, and the last cannot be renamed onto. Undoing
// therefore has two forms: the first gets its old text back, the second has to disappear again.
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
        // A file cannot be renamed over a folder that has something in it, so the failure comes
        // from the rename itself, after Add and Write have succeeded.
        EXPECT_THROW(outputs.Commit(), OutputError);
    }
    EXPECT_EQ(Read(Path("replaced.csv")), "old");
    // The blocked.csv listed here is the folder made above. The absence of created.csv shows the
    // undone rename, and the absence of other names that no temporary or set-aside file remains.
    EXPECT_EQ(Names(), (std::set<std::string>{"blocked.csv", "replaced.csv"}));
}

TEST_F(OutputSetTest, NothingAppearsUntilCommitAndNothingStaysWithout) {
    {
        OutputSet outputs;
        // The folders made/deeper do not exist yet; passing true lets Add accept such a path.
        outputs.Write(outputs.Add(Path("made/deeper/a.csv"), true), "a");
        EXPECT_FALSE(fs::exists(Path("made/deeper/a.csv")));
    }
    // Dropping the set without Commit takes away the folders made for the output too, not just the
    // temporary file.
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
    // Makes a source that hands out one text a call, then an empty view for the end, or throws
    // there if failLast is set. With two texts and failLast, calls one and two succeed and the
    // third throws.
    const auto pieces = [](std::vector<std::string> texts, bool failLast) {
        // The closure owns the texts and the views it returns point into them, so a view is good
        // only while the closure lives. It is mutable because next advances between calls.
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
        // Looked at while the set still lives: the failed WriteInPieces has to remove its
        // temporary file itself and cannot leave that to the destructor.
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
    // 251 letters and ".csv" make 255 characters, the longest name many file systems take. A
    // temporary name built by adding to the target's would be too long, hence the bound of 32
    // below.
    const fs::path target = folder_ / std::string(255 - 4, 'x').append(".csv");
    for (int i = 0; i < 1000; ++i) {
        const fs::path name = TemporaryNameBeside(target);
        EXPECT_EQ(name.parent_path(), folder_);
        EXPECT_LE(name.filename().string().size(), 32u);
        names.insert(name.filename().string());
    }
    // The set drops duplicates, so 1000 names left after 1000 rounds means that no two were equal.
    EXPECT_EQ(names.size(), 1000u);
}

TEST_F(OutputSetTest, LockedTemporaryNamesAreToldFromEveryOther) {
    EXPECT_TRUE(IsLockedTemporaryName(TemporaryNameBeside(folder_ / "a.csv", TemporaryKind::Locked).filename().string()));
    EXPECT_FALSE(IsLockedTemporaryName(TemporaryNameBeside(folder_ / "a.csv").filename().string()));
    // Each name misses the locked form in one way: another ending, capital digits, 15 digits, 17
    // digits, no leading dot, or a character after the ending.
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
    // Stands in for a run still at work: the sink stays open and holds its lock through the first
    // reclaiming. The file is created, locked and only then written.
    FileSink live;
    bool taken = false;
    ASSERT_TRUE(live.CreateNew(Path(".wvad-00000000000000dd.part"), taken));
    ASSERT_EQ(live.Lock(Path(".wvad-00000000000000dd.part")), FileSink::LockResult::Locked);
    ASSERT_TRUE(live.Write("a live run's"));

    const ReclaimedFiles reclaimed = ReclaimLeftovers(folder_);
    EXPECT_EQ(reclaimed.Files, 1u);
    // The count is of the file's contents, here 20 bytes.
    EXPECT_EQ(reclaimed.Bytes, std::string("left by a killed run").size());
    EXPECT_EQ(reclaimed.Names, std::vector<std::string>{".wvad-00000000000000aa.part"});
    EXPECT_EQ(Names(), (std::set<std::string>{".wvad-00000000000000bb.tmp", ".wvad-00000000000000cc.part",
                                              ".wvad-00000000000000dd.part"}));
    // Closing gives up the lock, so the same file, skipped a moment ago, is now a leftover and is
    // taken.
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
    // The callback runs once the lock is held and before the removal. Renaming onto the leftover's
    // name leaves the lock on the old file while the name leads to the new one, so removing by
    // name alone would delete the wrong file.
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
    // One link leads to an existing file, the other to nothing. Following the first would
    // overwrite elsewhere.csv, and following the second would create nowhere.csv; CreateNew has to
    // report both names as taken instead.
    for (const char* name : {"planted", "dangling"}) {
        FileSink sink;
        bool taken = false;
        EXPECT_FALSE(sink.CreateNew(Path(name), taken)) << name;
        EXPECT_TRUE(taken) << name;
    }
    EXPECT_EQ(Read(Path("elsewhere.csv")), "keep");
    EXPECT_FALSE(fs::exists(Path("nowhere.csv")));
}

// In a child process with a mount namespace of its own, a ramfs (which has
// no access lists) at `folder`; what `step` returns there comes back, or
// "skip: " and why.
std::string OnRamfs(const fs::path& folder, const std::function<std::string()>& step) {
    int ends[2];
    if (pipe(ends) != 0) return "skip: no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string told;
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("wvad-test", folder.c_str(), "ramfs", 0, nullptr) != 0)
            told = "skip: no mount namespace with a ramfs here (needs root)";
        else
            told = step();
        if (write(ends[1], told.data(), told.size()) < 0) _exit(1);
        _exit(0);
    }
    close(ends[1]);
    std::string told;
    char buffer[512];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return told;
}

// The old file's list is on this file system, the new file on one without
// lists: the new file's group gets the list's group entry, not the mask that
// the old mode's group bits show, and a note tells what was lost.
TEST_F(OutputSetTest, AListThatCannotBeCopiedGivesTheGroupItsEntryNotTheMask) {
    Put(Path("o.csv"), "old");
    const std::string list = "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---";
    if (std::system(("setfacl --set " + list + " '" + Path("o.csv") + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no access-control lists here (setfacl failed)";
    const OutputTarget target = InspectTarget(Path("o.csv"));
    ASSERT_EQ(target.Permissions & fs::perms::group_all, fs::perms::group_read | fs::perms::group_write);
    fs::create_directories(Path("ramfs"));
    const std::string told = OnRamfs(Path("ramfs"), [&]() -> std::string {
        const int made = open(Path("ramfs/new").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        std::vector<std::string> notes;
        std::string reason;
        struct stat info {};
        if (made < 0 || !GivePermissions(made, target, notes, reason) || fstat(made, &info) != 0)
            return "failed: " + reason;
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return std::string(mode) + (notes.empty() ? std::string() : "\n" + notes.front());
    });
    if (told.rfind("skip: ", 0) == 0) GTEST_SKIP() << told.substr(6);
    EXPECT_EQ(told.substr(0, told.find('\n')), "0640") << told;
    EXPECT_NE(told.find("note: " + Path("o.csv") + ": its access-control list could not be given to the new file"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("user:nobody:rw-"), std::string::npos) << told;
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

#if defined(_WIN32)
namespace {

// A file's access list (DACL) in the system's text form; empty where it
// cannot be read.
std::wstring AccessListText(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(fs::path(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    std::wstring copy;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        copy = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return copy;
}

// A rename alone would give the new file what its folder gives a new one.
TEST_F(OutputSetTest, AReplacedFileKeepsItsAccessList) {
    Put(Path("o.csv"), "old");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Protected (inheriting nothing): everyone may do all, the users read.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)(A;;FR;;;BU)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
    std::wstring name = fs::path(Path("o.csv")).wstring();  // the call takes it writable
    const DWORD set = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, list, nullptr);
    LocalFree(descriptor);
    const std::wstring before = AccessListText(Path("o.csv"));
    // Wine takes the list and gives back one made from the mode.
    if (set != ERROR_SUCCESS || before.find(L"D:P") == std::wstring::npos)
        GTEST_SKIP() << "the system keeps no access list set on a file here: " << fs::path(before).string();
    {
        OutputSet outputs;
        outputs.Write(outputs.Add(Path("o.csv")), "new");
        EXPECT_TRUE(outputs.Commit().empty());
    }
    EXPECT_EQ(Read(Path("o.csv")), "new");
    EXPECT_EQ(AccessListText(Path("o.csv")), before);
}

}  // namespace
#endif

}  // namespace wvad
