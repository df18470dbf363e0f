/*
 * Exercises the failure texts and the CFile layer against real files in a scratch directory that
 * each file test makes for itself. The text tests build exceptions directly or raise them through
 * a helper that turns whatever is in flight into a report. The file tests check both ways a
 * failure surfaces: Open returns false and can hand back a cause, while Write throws a
 * CFileException. The last tests depend on the platform, since exclusive reading is checked on
 * Windows and device and pipe behaviour elsewhere.
 */
#include "framework/file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

TEST(FailureTextTest, EachCauseNamesTheFile)
{
    // An empty path stands for a file without a name, and the text must then say "an unnamed file"
    // instead of leaving a gap in the sentence.
    struct Row {
        CFileException::Cause cause;
        const char* path;
        const char* text;
    };
    const Row rows[] = {
        { CFileException::diskFull, "C:\\out\\merged.obj",
            "Disk full while accessing C:\\out\\merged.obj." },
        { CFileException::diskFull, "", "Disk full while accessing an unnamed file." },
        { CFileException::accessDenied, "/x/a.obj", "Access to /x/a.obj was denied." },
        { CFileException::fileNotFound, "/x/a.obj", "/x/a.obj was not found." },
        { CFileException::sharingViolation, "/x/a.obj", "/x/a.obj is in use by another program." },
        { CFileException::generic, "", "An error occurred while accessing an unnamed file." },
        { CFileException::changed, "/x/a.obj",
            "/x/a.obj changed while it was being converted; nothing was written." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CFileException(row.cause, row.path).GetErrorMessage(), row.text);
    }
    EXPECT_EQ(CInvalidArgException().GetErrorMessage(), "An invalid argument was encountered.");
    EXPECT_EQ(CMemoryException().GetErrorMessage(), "Out of memory.");
}

// DescribeCurrentFailure takes no argument and works on the exception being handled, so it has to
// be called inside the catch block. The parameter is a plain function pointer, so only lambdas
// that capture nothing can be passed.
FailureReport Describe(void (*raise)())
{
    try {
        raise();
    } catch (...) {
        return DescribeCurrentFailure();
    }
    return {};
}

TEST(FailureTextTest, ReportOfWhateverWasRaised)
{
    const FailureReport memory = Describe([] { AfxThrowMemoryException(); });
    EXPECT_EQ(memory.text, "Out of memory.");
    EXPECT_TRUE(memory.outOfMemory);
    const FailureReport badAlloc = Describe([] { throw std::bad_alloc(); });
    EXPECT_EQ(badAlloc.text, "Out of memory.");
    EXPECT_TRUE(badAlloc.outOfMemory);
    const FailureReport invalid = Describe([] { AfxThrowInvalidArgException(); });
    EXPECT_EQ(invalid.text, "An invalid argument was encountered.");
    EXPECT_FALSE(invalid.outOfMemory);
    // An int belongs to no exception class, so this reaches the fallback text for anything
    // unrecognised.
    EXPECT_EQ(Describe([] { throw 42; }).text, "Internal application error.");
}

TEST(FileTest, WriteThenReadBack)
{
    ScratchDir dir;
    const std::string path = dir.File("data.bin");
    CFile out;
    ASSERT_TRUE(out.Open(path, CFile::modeCreate));
    // Nine bytes: five letters, CR, LF, a NUL and "x". The CR LF pair would show up any newline
    // translation, and the NUL any code that treats the data as a C string, which is why the
    // length is given explicitly.
    out.Write("hello\r\n\0x", 9);
    out.Flush();
    out.Close();
    EXPECT_FALSE(out.IsOpen());

    CFile in;
    ASSERT_TRUE(in.Open(path, CFile::modeRead));
    EXPECT_EQ(in.GetLength(), 9u);
    char buffer[16] = {};
    // Asking for 16 bytes of a 9-byte file is no failure; the count returned tells how much
    // arrived.
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 9u);
    EXPECT_EQ(std::memcmp(buffer, "hello\r\n\0x", 9), 0);
    EXPECT_EQ(in.GetFilePath(), AfxFullPath(path));
}

TEST(FileTest, OpeningFailsQuietly)
{
    ScratchDir dir;
    CFile file;
    // Starts as a different cause, so that fileNotFound below can only have been stored by Open.
    CFileException::Cause cause = CFileException::generic;
    EXPECT_FALSE(file.Open(dir.File("missing.obj"), CFile::modeRead, &cause));
    EXPECT_EQ(cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.Open(dir.Path(), CFile::modeRead)) << "a directory is no file";
    // Creating a file does not create the directories above it.
    EXPECT_FALSE(file.Open(dir.File("no/such/dir/out.obj"), CFile::modeCreate));
    // The same object went through three failed opens and must still count as closed, ready for
    // another try.
    EXPECT_FALSE(file.IsOpen());

    WriteBytes(dir.File("there.obj"), "x");
    // Unlike modeCreate, this mode refuses a name already taken, and the refusal must come before
    // anything is truncated, as the bytes read back show.
    EXPECT_FALSE(file.Open(dir.File("there.obj"), CFile::modeCreateNew));
    EXPECT_EQ(ReadBytes(dir.File("there.obj")), "x");
}

TEST(FileTest, ReplaceFilePutsOneFileInPlaceOfAnother)
{
    ScratchDir dir;
    WriteBytes(dir.File("new"), "new");
    WriteBytes(dir.File("old"), "old");
    // The first argument is the file that moves, the second the name it takes over; the first name
    // is gone afterwards.
    ASSERT_TRUE(AfxReplaceFile(dir.File("new"), dir.File("old")));
    EXPECT_EQ(ReadBytes(dir.File("old")), "new");
    EXPECT_FALSE(FileExists(dir.File("new")));
    EXPECT_TRUE(AfxRemoveFile(dir.File("old")));
    EXPECT_FALSE(AfxRemoveFile(dir.File("old")));
}

// Told apart by identity, not by spelling, even while the file is held (on Windows, held
// exclusively).
TEST(FileTest, IsFileKnowsTheFileUnderAnyName)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    WriteBytes(dir.File("held.obj"), "v 1 2 3\n");
    // Same bytes and same length as the held file, so a comparison by content or size would
    // wrongly call them one.
    WriteBytes(dir.File("twin.obj"), "v 1 2 3\n");
    std::filesystem::create_hard_link(dir.File("held.obj"), dir.File("link.obj"));
    CFile held;
    ASSERT_TRUE(held.Open(dir.File("held.obj"), CFile::modeRead));
    const struct {
        const char* name;
        std::string path;
        bool same;
    } cases[] = {
        { "the same path", dir.File("held.obj"), true },
        { "into a directory and back", dir.File("sub/../held.obj"), true },
        { "a hard link", dir.File("link.obj"), true },
        { "another file of the same bytes", dir.File("twin.obj"), false },
        { "no file", dir.File("missing.obj"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(held.IsFile(c.path), c.same);
    }
}

#ifdef _WIN32
// The first handle stays open until the test ends, so the second open meets it even though both
// only read.
TEST(FileTest, ReadingIsExclusive)
{
    ScratchDir dir;
    WriteBytes(dir.File("held.obj"), "v 1 2 3\n");
    CFile first;
    ASSERT_TRUE(first.Open(dir.File("held.obj"), CFile::modeRead));
    CFile second;
    CFileException::Cause cause = CFileException::generic;
    EXPECT_FALSE(second.Open(dir.File("held.obj"), CFile::modeRead, &cause));
    EXPECT_EQ(cause, CFileException::sharingViolation);
}
#else
// On Linux /dev/full opens normally and fails every write for lack of space. The error therefore
// has to come out of Write itself, not wait for a flush or close.
TEST(FileTest, FullDeviceRaisesDiskFullNamingThePath)
{
    CFile file;
    ASSERT_TRUE(file.Open("/dev/full", CFile::modeCreate));
    try {
        file.Write("v 1 2 3\n", 8);
        FAIL() << "no failure raised";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetCause(), CFileException::diskFull);
        EXPECT_EQ(e.GetErrorMessage(), "Disk full while accessing /dev/full.");
    }
}

// Opening a pipe for reading normally waits until some writer opens the other end. None ever does
// here, so an Open that waited would hang the test instead of failing it.
TEST(FileTest, FifoIsRefusedWithoutBlocking)
{
    ScratchDir dir;
    const std::string fifo = dir.File("pipe");
    // The owner may read and write the pipe, so missing permission cannot be what makes Open fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CFile file;
    EXPECT_FALSE(file.Open(fifo, CFile::modeRead));
}
#endif

} // namespace
