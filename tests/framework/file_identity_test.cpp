// Files told apart by identity, and the rule of which files of one run may be one.
#include "framework/file_identity.h"
#include "framework/run_files.h"
#include "framework/save_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Gives each test a fresh folder in which a.obj and hard.obj are two names of one file, while
// twin.obj has the same bytes but is a file of its own. Comparing contents would therefore give
// the wrong answer.
class FileIdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to exist for paths through "sub/.." to resolve, and to serve as a second folder for
        // files not yet created.
        std::filesystem::create_directory(m_dir.File("sub"));
        WriteBytes(m_dir.File("a.obj"), "v 1 2 3\n");
        WriteBytes(m_dir.File("twin.obj"), "v 1 2 3\n");
        std::filesystem::create_hard_link(m_dir.File("a.obj"), m_dir.File("hard.obj"));
    }

    ScratchDir m_dir;
};

TEST_F(FileIdentityTest, SameFileByIdentityNotSpelling)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        { "a.obj", "a.obj", true },
        { "a.obj", "sub/../a.obj", true },
        { "a.obj", "hard.obj", true },
        { "a.obj", "twin.obj", false },
        // Files still to be created: their folder and their name there.
        { "new.json", "new.json", true },
        { "new.json", "sub/../new.json", true },
        { "new.json", "sub/new.json", false },
        { "new.json", "other.json", false },
        { "a.obj", "a.obj.json", false },
        // No folder to ask: the spellings decide.
        { "gone/x.json", "gone/./x.json", true },
        { "gone/x.json", "gone/y.json", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Asked both ways round, since the answer must not depend on which path comes first.
        EXPECT_EQ(AfxSameFile(m_dir.File(c.a), m_dir.File(c.b)), c.same);
        EXPECT_EQ(AfxSameFile(m_dir.File(c.b), m_dir.File(c.a)), c.same);
    }
}

#ifdef _WIN32
TEST_F(FileIdentityTest, SameFileWithoutCase)
{
    EXPECT_TRUE(AfxSameFile(m_dir.File("a.obj"), m_dir.File("A.OBJ")));
    EXPECT_TRUE(AfxSameFile(m_dir.File("new.json"), m_dir.File("NEW.Json")));
}

// Names beyond ASCII: the system's own case-blind comparison, and never a look-alike of
// the code page ("Ω" is no "O").
TEST_F(FileIdentityTest, SameFileWithoutCaseInEveryAlphabet)
{
    // Saved under its UTF-8 name so that the rows with this name compare an existing file; the
    // other non-ASCII names are of files that do not exist. The 8 is the length of the line
    // written.
    ASSERT_TRUE(AfxSaveFile(m_dir.File("\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8.obj"),
        [](CFile& file) { file.Write("v 0 0 0\n", 8); }));
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        { "\xC3\xA4.json", "\xC3\x84.json", true }, // ä, Ä: to be created
        { "\xCE\xA9.json", "O.json", false }, // Ω
        { "\xCE\xA9.json", "\xCF\x89.json", true }, // Ω, ω
        { "\xE6\xA8\xA1\xE5\x9E\x8B.json", "\xE6\xA8\xA1\xE5\x9E\x8B.json", true }, // 模型
        { "\xF0\x9F\x98\x80.json", "\xF0\x9F\x98\x81.json", false }, // two emoji
        // Модели.obj exists; МОДЕЛИ.obj is the same file.
        { "\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8.obj",
            "\xD0\x9C\xD0\x9E\xD0\x94\xD0\x95\xD0\x9B\xD0\x98.obj", true },
        { "\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8.obj", "a.obj", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(AfxSameFile(m_dir.File(c.a), m_dir.File(c.b)), c.same);
        EXPECT_EQ(AfxSameFile(m_dir.File(c.b), m_dir.File(c.a)), c.same);
    }
}
#else
TEST_F(FileIdentityTest, SameFileThroughSymbolicLinks)
{
    std::filesystem::create_directory_symlink(m_dir.File("sub"), m_dir.File("sublink"));
    // A relative link target is resolved from the folder holding the link, so this one leads to
    // the fixture's a.obj.
    std::filesystem::create_symlink("a.obj", m_dir.File("soft.obj"));
    // The target does not exist yet, which leaves the link dangling; creating it would turn this
    // into an ordinary link.
    std::filesystem::create_symlink("sub/new.json", m_dir.File("dangling.json"));
    EXPECT_TRUE(AfxSameFile(m_dir.File("soft.obj"), m_dir.File("a.obj")));
    // A save through a dangling link creates the file the link names.
    EXPECT_TRUE(AfxSameFile(m_dir.File("dangling.json"), m_dir.File("sublink/new.json")));
    // The link sits beside new.json, but its target is in sub, so the link's own folder must not
    // decide.
    EXPECT_FALSE(AfxSameFile(m_dir.File("dangling.json"), m_dir.File("new.json")));
}
#endif

// Two inputs may be one file, and an output marked kOutputOverInput may be one with an input. Any
// other sharing is a clash, including that of two outputs when one of them carries the mark.
// Entries with an empty path are passed over, so two of them do not clash.
TEST_F(FileIdentityTest, RunFileClashes)
{
    const std::string a = m_dir.File("a.obj");
    const std::string hard = m_dir.File("hard.obj");
    const std::string twin = m_dir.File("twin.obj");
    // Never created, so clashes on it are found by folder and name, not by an existing file.
    const std::string fresh = m_dir.File("new.json");
    using U = RunFile::Use;
    const struct {
        const char* name;
        std::vector<RunFile> files;
        // Positions in `files` of the two that clash, the earlier one first, or -1 for both when
        // none do. In "written over an input" the output at 2 is the file at 0, and the twin
        // between them does not count. In the last row the pair 1, 2 is named ahead of 0, 3: the
        // clash completed earliest in the list wins, not the one with the lowest first position.
        int first;
        int second;
    } cases[] = {
        { "all apart", { { a, U::kInput }, { twin, U::kOutputOverInput }, { fresh, U::kOutput } },
            -1, -1 },
        { "one file read twice", { { a, U::kInput }, { hard, U::kInput } }, -1, -1 },
        { "written over an input", { { a, U::kInput }, { twin, U::kInput }, { hard, U::kOutput } },
            0, 2 },
        { "an output allowed over an input", { { a, U::kInput }, { hard, U::kOutputOverInput } },
            -1, -1 },
        { "two outputs, one allowed over inputs",
            { { twin, U::kInput }, { fresh, U::kOutputOverInput }, { fresh, U::kOutput } }, 1, 2 },
        { "two outputs as one new file", { { fresh, U::kOutput }, { fresh, U::kOutput } }, 0, 1 },
        { "not part of the run", { { a, U::kInput }, { "", U::kOutput }, { "", U::kOutput } }, -1,
            -1 },
        { "the first clash in list order",
            { { a, U::kInput }, { fresh, U::kOutput }, { fresh, U::kOutput },
                { hard, U::kOutput } },
            1, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunFileClash clash
            = AfxFindRunFileClash(c.files.data(), static_cast<int>(c.files.size()));
        EXPECT_EQ(clash.first, c.first);
        EXPECT_EQ(clash.second, c.second);
        // The result converts to true exactly when a clash was found, so callers can test it
        // without looking at the positions.
        EXPECT_EQ(static_cast<bool>(clash), c.first >= 0);
    }
}

} // namespace
