// The whole-file save on its own, for what the command-line table of save targets
// (tests/cli) cannot see from outside.
#include "framework/save_file.h"

#include "framework/interrupt_cleanup.h"
#include "framework/save_target.h"

#include "support/fault_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// What is in `dir` while a save of "new" to `target` writes, besides what was there before.
std::vector<std::string> NewWhileSaving(const std::string& dir, const std::string& target)
{
    const std::vector<std::string> before = DirEntries(dir);
    std::vector<std::string> added;
    const bool saved = AfxSaveFile(target, [&](CFile& file) {
        const std::vector<std::string> now = DirEntries(dir);
        std::set_difference(
            now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
        file.Write("new", 3);
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadBytes(target), "new");
    return added;
}

// One file beside the target while it is written, and nothing once it is in place: a run
// killed meanwhile leaves that one file at most. A name too long to take the added part
// leaves it out.
TEST(SaveFileTest, OneFileBesideWhileWriting)
{
    ScratchDir dir;
    const std::string longName = std::string(250, 'n') + ".obj";
    const struct {
        const char* what;
        std::string name;
        bool existing;
        const char* besideStart;
    } cases[] = {
        { "a new file", "out.obj", false, "out.obj.veltrano-" },
        { "a file replaced", "out.obj", true, "out.obj.veltrano-" },
        { "a name of 254 characters", longName, false, "veltrano-" },
        { "the same, replaced", longName, true, "veltrano-" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir.File(c.name);
        if (c.existing)
            WriteBytes(target, "old");
        const std::vector<std::string> added = NewWhileSaving(dir.Path(), target);
        ASSERT_EQ(added.size(), 1u);
        const std::string& beside = added.front();
        EXPECT_EQ(beside.rfind(c.besideStart, 0), 0u) << beside;
        EXPECT_EQ(beside.size(), std::string(c.besideStart).size() + 10) << beside;
        EXPECT_EQ(DirEntries(dir.Path()), std::vector<std::string> { c.name });
        std::filesystem::remove(target);
    }
}

// A save abandoned before its seal or after it (a stop asked while the disk was waited
// for) leaves the folder as it was, an old target's bytes included; committed after its
// seal, the content is in place. A replaced file still open elsewhere keeps its bytes there
// (where it can be replaced while open).
TEST(SaveFileTest, AbandonedBeforeOrAfterTheSealLeavesTheFolderAsItWas)
{
    ScratchDir dir;
    const std::string target = dir.File("out.obj");
    const struct {
        const char* what;
        bool existing;
        bool seal;
        bool commit;
    } cases[] = {
        { "new, abandoned", false, false, false },
        { "new, abandoned once sealed", false, true, false },
        { "new, committed once sealed", false, true, true },
        { "replacing, abandoned", true, false, false },
        { "replacing, abandoned once sealed", true, true, false },
        { "replacing, committed once sealed", true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(target);
        if (c.existing)
            WriteBytes(target, "old");
        const std::vector<std::string> before = DirEntries(dir.Path());
        // Windows refuses to replace a file another handle holds.
        CFile reader;
#ifndef _WIN32
        if (c.existing) {
            ASSERT_TRUE(reader.Open(target, CFile::modeRead));
        }
#endif
        {
            CSaveFile save;
            ASSERT_TRUE(save.Open(target));
            save.File().Write("new", 3);
            if (c.seal)
                save.Seal();
            if (c.commit) {
                ASSERT_TRUE(save.Commit());
            }
        }
        EXPECT_EQ(FileExists(target), c.existing || c.commit);
        EXPECT_EQ(ReadBytes(target), c.commit ? "new" : c.existing ? "old" : "");
        EXPECT_EQ(DirEntries(dir.Path()),
            c.existing || c.commit ? std::vector<std::string> { "out.obj" } : before);
        if (reader.IsOpen()) {
            char kept[4] = {};
            EXPECT_EQ(reader.Read(kept, 3), 3u);
            EXPECT_STREQ(kept, "old");
        }
    }
}

// What an interruption (Ctrl+C, a kill) removes as the process ends: the files beside the
// targets of the saves under way, and nothing else: neither a file being replaced nor
// one already put in place. On Windows the files are removed while still open.
TEST(SaveFileTest, AnInterruptionRemovesTheFilesBesideSavesUnderWay)
{
    ScratchDir dir;
    const std::vector<std::string> kLeft { "done.obj", "replaced.obj" };
    WriteBytes(dir.File("replaced.obj"), "old");
    {
        CSaveFile done;
        ASSERT_TRUE(done.Open(dir.File("done.obj")));
        done.File().Write("done", 4);
        ASSERT_TRUE(done.Commit());
        CSaveFile fresh;
        CSaveFile replacing;
        ASSERT_TRUE(fresh.Open(dir.File("new.obj")));
        ASSERT_TRUE(replacing.Open(dir.File("replaced.obj")));
        fresh.File().Write("new", 3);
        replacing.File().Write("new", 3);
        EXPECT_EQ(DirEntries(dir.Path()).size(), 4u);
        AfxRemoveHeldFiles();
#ifndef _WIN32
        // Where a name may go while its file is open, it goes at once.
        EXPECT_EQ(DirEntries(dir.Path()), kLeft);
#endif
    }
    EXPECT_EQ(DirEntries(dir.Path()), kLeft);
    EXPECT_EQ(ReadBytes(dir.File("replaced.obj")), "old");
    EXPECT_EQ(ReadBytes(dir.File("done.obj")), "done");
    // The table lets go of every file put in place or abandoned: saves go on being held
    // however many came before.
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(AfxSaveFile(dir.File("again.obj"), [](CFile& file) { file.Write("x", 1); }));
        CSaveFile abandoned;
        ASSERT_TRUE(abandoned.Open(dir.File("abandoned.obj")));
    }
    CSaveFile last;
    ASSERT_TRUE(last.Open(dir.File("last.obj")));
    AfxRemoveHeldFiles();
    last.File().Write("x", 1);
#ifndef _WIN32
    EXPECT_EQ(DirEntries(dir.Path()),
        (std::vector<std::string> { "again.obj", "done.obj", "replaced.obj" }));
#endif
}

// An interruption that comes while a file beside a target is being created waits for the
// creation's outcome: a file created in that moment is removed, a name whose file was not
// created (it stood there already, another's) is left alone.
TEST(SaveFileTest, AnInterruptionDuringACreationWaitsForItsOutcome)
{
    ScratchDir dir;
    for (const bool created : { true, false }) {
        SCOPED_TRACE(created ? "created" : "another's");
        const std::string path = dir.File("beside.tmp");
        if (!created)
            WriteBytes(path, "another's");
        const int ticket = AfxHoldBeforeCreating(path);
        ASSERT_GE(ticket, 0);
        std::atomic<bool> removed { false };
        std::thread interruption([&] {
            AfxRemoveHeldFiles();
            removed = true;
        });
        // Long enough for the interruption to find the name pending, as a creation that
        // lost the processor would leave it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(removed);
        if (created) {
            WriteBytes(path, "ours");
            AfxHeldCreated(ticket);
        } else {
            AfxReleaseFromInterrupt(ticket);
        }
        interruption.join();
        EXPECT_EQ(DirEntries(dir.Path()),
            created ? std::vector<std::string> {} : std::vector<std::string> { "beside.tmp" });
        AfxRemoveFile(path);
    }
}

// A save that is refused says why in the system's words, and a missing folder is found
// before any save is tried; nothing is left at the target.
TEST(SaveFileTest, ARefusedSaveSaysWhy)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    WriteBytes(dir.File("held.obj"), "old");
    const struct {
        const char* what;
        std::string target;
        bool folderMissing;
        // What a front end is told stood in the way; kOther where the systems differ.
        SaveProblem problem;
    } cases[] = {
        { "in a missing folder", dir.File("no/such/out.obj"), true, SaveProblem::kFolderMissing },
        { "onto a folder", dir.File("folder"), false, SaveProblem::kOther },
        { "a file under a file", dir.File("held.obj/out.obj"), true, SaveProblem::kFolderMissing },
#ifdef _WIN32
        // Held open by another program (here another handle, which shares nothing).
        { "a file held open", dir.File("held.obj"), false, SaveProblem::kInUse },
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!AfxMissingSaveFolder(c.target).empty(), c.folderMissing);
        CFile holder;
#ifdef _WIN32
        if (c.target == dir.File("held.obj")) {
            ASSERT_TRUE(holder.Open(c.target, CFile::modeRead));
        }
#endif
        CSaveFile save;
        EXPECT_FALSE(save.Open(c.target));
        EXPECT_FALSE(AfxSaveRefusal().empty());
        if (c.problem != SaveProblem::kOther) {
            EXPECT_EQ(AfxSaveRefusalProblem(), c.problem);
        }
    }
    EXPECT_EQ(ReadBytes(dir.File("held.obj")), "old");
    EXPECT_EQ(DirEntries(dir.Path()), (std::vector<std::string> { "folder", "held.obj" }));
    EXPECT_TRUE(AfxMissingSaveFolder(dir.File("new.obj")).empty());
    EXPECT_TRUE(AfxMissingSaveFolder("relative-new.obj").empty());
}

// Names like the save's own from runs that stopped are passed by and left alone, however
// many there are.
TEST(SaveFileTest, LeftoversNeverBlockASave)
{
    ScratchDir dir;
    const std::string target = dir.File("out.obj");
    for (int i = 0; i < 150; ++i)
        WriteBytes(target + ".veltrano-" + std::to_string(i) + ".tmp", "not ours");
    std::filesystem::create_directory(target + ".veltrano-000000.tmp");
    std::vector<std::string> expected = DirEntries(dir.Path());
    expected.push_back("out.obj");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> besides;
    for (int run = 0; run < 3; ++run) {
        const std::vector<std::string> added = NewWhileSaving(dir.Path(), target);
        ASSERT_FALSE(added.empty());
        besides.push_back(added.front());
        EXPECT_EQ(DirEntries(dir.Path()), expected);
    }
    EXPECT_EQ(ReadBytes(target + ".veltrano-7.tmp"), "not ours");
    // Drawn anew for each save.
    EXPECT_NE(besides[0], besides[1]);
    EXPECT_NE(besides[1], besides[2]);
}

#ifndef _WIN32
// Runs killed while saving, each leaving its file beside the target as a killed process
// does (no destructor runs): more of them than any fixed list of names would allow, and
// the next save still goes through.
TEST(SaveFileTest, RunsKilledWhileSavingLeaveOneFileEachAndBlockNothing)
{
    ScratchDir dir;
    const std::string target = dir.File("out.obj");
    WriteBytes(target, "old");
    constexpr int kKilled = 120;
    for (int i = 0; i < kKilled; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CSaveFile save;
            const bool opened = save.Open(target);
            if (opened)
                save.File().Write("partial", 7);
            ::_exit(opened ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "killed run " << i;
    }
    EXPECT_EQ(DirEntries(dir.Path()).size(), kKilled + 1u);
    ASSERT_TRUE(AfxSaveFile(target, [](CFile& file) { file.Write("new", 3); }));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(DirEntries(dir.Path()).size(), kKilled + 1u);
}
#endif

#ifdef _WIN32
TEST(SaveFileTest, ReplacedFileKeepsItsAttributes)
{
    ScratchDir dir;
    const std::string target = dir.File("hidden.obj");
    WriteBytes(target, "old");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (!::SetFileAttributesA(target.c_str(), kept)
        || (::GetFileAttributesA(target.c_str()) & kept) != kept)
        GTEST_SKIP() << "this file system keeps no hidden attribute";
    ASSERT_TRUE(AfxSaveFile(target, [](CFile& file) { file.Write("new", 3); }));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(::GetFileAttributesA(target.c_str()) & kept, kept);
}

// Targets whose full path is as long as the system's file dialogs give (MAX_PATH - 1
// characters at most): the file beside them is longer still.
TEST(SaveFileTest, TargetsUpToMaxPath)
{
    ScratchDir dir;
    const std::string base = dir.Path();
    for (const std::size_t length : { 240u, 245u, 252u, MAX_PATH - 1u }) {
        SCOPED_TRACE(length);
        // base + '/' + folder + "/out.obj"
        const std::size_t folderLength = length - base.size() - 9;
        ASSERT_LT(folderLength, 240u);
        const std::string folder = base + "/" + std::string(folderLength, 'd');
        std::filesystem::create_directory(folder);
        const std::string target = folder + "/out.obj";
        ASSERT_EQ(target.size(), length);
        for (const bool existing : { false, true }) {
            SCOPED_TRACE(existing ? "replaced" : "new");
            if (existing)
                WriteBytes(target, "old");
            ASSERT_TRUE(AfxSaveFile(target, [](CFile& file) { file.Write("new", 3); }));
            EXPECT_EQ(ReadBytes(target), "new");
            EXPECT_EQ(DirEntries(folder), std::vector<std::string> { "out.obj" });
        }
        std::filesystem::remove_all(folder);
    }
}
#endif

#ifndef _WIN32
// A stream handed over open is told by the folder it is named in, however it is reached,
// and written through its descriptor where it stands: after what was written through it
// before, and before what is written after.
TEST(SaveFileTest, AStreamHandedOverIsWrittenThroughItsDescriptor)
{
    ScratchDir dir;
    const std::string log = dir.File("log.txt");
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string number = std::to_string(fd);
    std::filesystem::create_directories(dir.File("fd"));
    WriteBytes(dir.File("fd/" + number), "a plain file");
    std::filesystem::create_symlink("/proc/self/fd/" + number, dir.File("link"));
    const struct {
        const char* what;
        std::string path;
        bool handedOver;
    } cases[] = {
        { "/dev/fd/N", "/dev/fd/" + number, true },
        { "/proc/self/fd/N", "/proc/self/fd/" + number, true },
        { "/proc/PID/fd/N", "/proc/" + std::to_string(::getpid()) + "/fd/" + number, true },
        { "a link to /proc/self/fd/N", dir.File("link"), true },
        { "a file named N in a folder named fd", dir.File("fd/" + number), false },
    };
    std::string want = "head\n";
    ASSERT_EQ(::write(fd, "head\n", 5), 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SaveTarget target = AfxFindSaveTarget(c.path);
        EXPECT_EQ(target.kind == SaveTarget::kHandedOver, c.handedOver);
        if (!c.handedOver)
            continue;
        EXPECT_EQ(target.descriptor, fd);
        EXPECT_TRUE(AfxSaveFile(c.path, [&](CFile& file) { file.Write(c.what, 3); }));
        want += std::string(c.what, 3);
    }
    ASSERT_EQ(::write(fd, "tail\n", 5), 5);
    ::close(fd);
    EXPECT_EQ(ReadBytes(log), want + "tail\n");
    EXPECT_EQ(ReadBytes(dir.File("fd/" + number)), "a plain file");
    EXPECT_EQ(DirEntries(dir.Path()), (std::vector<std::string> { "fd", "link", "log.txt" }));
    // Not open (any more): refused with the system's reason, nothing created.
    EXPECT_FALSE(AfxSaveFile("/dev/fd/" + number, [](CFile&) {}));
    EXPECT_FALSE(AfxSaveRefusal().empty());
}
#endif

} // namespace
