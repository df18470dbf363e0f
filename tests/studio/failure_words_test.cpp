// The window's words for a run that wrote nothing: each names the file and says what to
// do, in the window's own terms. Made from ends built here and from real runs, so that a
// change in how a mode words or marks its failures shows here.
#include "studio/failure_words.h"

#include "framework/exceptions.h"
#include "preserve/nothing_matched.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a failed end by hand. FailedEnd takes the kind, file, line and reason; the path and the
// save problem are set on its result afterwards. The defaults let a row name only what its case
// turns on.
ConversionEnd Failed(FailureKind kind, ConversionFile file, const std::string& path,
    uint64_t line = 0, std::string reason = {}, SaveProblem problem = SaveProblem::kOther)
{
    ConversionEnd end = FailedEnd(kind, file, line, std::move(reason));
    end.path = path;
    end.problem = problem;
    return end;
}

// Looks for each part on its own, so the wording between the parts may change without failing a
// row. EXPECT rather than ASSERT reports every part that is lacking, each with the whole text.
void ExpectHolds(const std::string& text, const std::vector<std::string>& parts)
{
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << "lacks \"" << part << "\" in:\n" << text;
    // No option of the command line's, whatever the case.
    EXPECT_EQ(text.find("--"), std::string::npos) << text;
}

TEST(FailureWords, EachFailureNamesItsFileAndWhatToDo)
{
    // The job is given no paths, so a path expected in a text can only come from the end's own
    // path.
    const ConversionJob job;
    struct Row {
        const char* name;
        ConversionEnd end;
        std::vector<std::string> parts;
    };
    const Row rows[] = {
        { "a sculpt that is not there",
            Failed(FailureKind::kLoadFailed, ConversionFile::kSculpt, "C:\\in\\s.obj", 0,
                "The system cannot find the file specified"),
            { "C:\\in\\s.obj", "cannot be opened: The system cannot find the file specified.",
                "Sculpt OBJ field", "Browse" } },
        { "a UV file that opens but cannot be read",
            Failed(FailureKind::kLoadFailed, ConversionFile::kUv, "C:\\in\\u.obj"),
            { "The UV file\nC:\\in\\u.obj\ncannot be read", "UV OBJ field" } },
        { "a UV file with a bad line",
            Failed(FailureKind::kBadInput, ConversionFile::kUv, "C:\\in\\u.obj", 5,
                "'x' is not a number"),
            { "C:\\in\\u.obj", "line 5", "'x' is not a number", "the UV program" } },
        { "the output's folder missing",
            Failed(FailureKind::kSaveFailed, ConversionFile::kOutput, "C:\\gone\\out.obj", 0,
                "The system cannot find the path specified", SaveProblem::kFolderMissing),
            { "its folder\nC:\\gone\n", "does not exist", "Nothing was written",
                "Browse\u2026 beside Output OBJ" } },
        { "the output read-only",
            Failed(FailureKind::kSaveFailed, ConversionFile::kOutput, "C:\\out\\o.obj", 0,
                "Access is denied", SaveProblem::kAccessDenied),
            { "C:\\out\\o.obj", "read-only", "Browse\u2026 beside Output OBJ" } },
        { "the output open in another program",
            Failed(FailureKind::kSaveFailed, ConversionFile::kOutput, "C:\\out\\o.obj", 0,
                "The process cannot access the file", SaveProblem::kInUse),
            { "C:\\out\\o.obj", "open in another program", "press Convert again" } },
        { "the output refused for another reason",
            Failed(FailureKind::kSaveFailed, ConversionFile::kOutput, "C:\\out\\o.obj", 0,
                "disk quota exceeded"),
            { "C:\\out\\o.obj", "Disk quota exceeded. Nothing was written.", "Browse" } },
        { "the picture, saved afterwards, open in another program",
            Failed(FailureKind::kSaveFailed, ConversionFile::kPreview, "C:\\out\\p.png", 0, {},
                SaveProblem::kInUse),
            { "The picture cannot be saved at\nC:\\out\\p.png", "save again" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectHolds(StudioFailureText(job, row.end), row.parts);
    }
}

// Gives the end that a file exception with this cause and path leads to. RaisedEnd takes no
// argument and depends on the exception being handled, so it has to be called inside the catch
// block; after the block there would be no current exception to describe.
ConversionEnd RaisedBy(CFileException::Cause cause, const std::string& path)
{
    try {
        AfxThrowFileException(cause, path);
    } catch (...) {
        return RaisedEnd();
    }
}

// Faults the user can do something about: the framework's words, and what to do.
TEST(FailureWords, FileFaultsSayWhatToDo)
{
    const ConversionJob job;
    struct Row {
        CFileException::Cause cause;
        std::vector<std::string> parts;
    };
    // The first two rows expect the path in the text, so it has to survive the way from the
    // exception through the end into the words.
    const Row rows[] = {
        { CFileException::diskFull,
            { "Disk full while accessing C:\\out\\o.obj. Nothing was written.",
                "Free some space" } },
        { CFileException::changed,
            { "C:\\out\\o.obj changed while it was being converted; nothing was written.",
                "Once that program is done, press Convert again." } },
        { CFileException::sharingViolation,
            { "in use by another program", "Close it in that program" } },
    };
    for (const Row& row : rows) {
        // These rows have no name, so the number of the cause tells which one failed.
        SCOPED_TRACE(static_cast<int>(row.cause));
        ExpectHolds(StudioFailureText(job, RaisedBy(row.cause, "C:\\out\\o.obj")), row.parts);
    }
    // The rest is the failure box's, as it was.
    EXPECT_EQ(StudioFailureText(job, RaisedBy(CFileException::endOfFile, "C:\\x.obj")), "");
}

// An empty text means that the window has no words of its own for the end. Being raised is not
// enough to get some: the memory exception gives "" here, where the file faults above give advice.
TEST(FailureWords, EndsWithoutAFailureOfTheirOwnHaveNoWords)
{
    ConversionEnd written;
    written.status = ConversionStatus::kWritten;
    ConversionEnd cancelled;
    cancelled.status = ConversionStatus::kCancelled;
    ConversionEnd memory;
    try {
        AfxThrowMemoryException();
    } catch (...) {
        memory = RaisedEnd();
    }
    ConversionJob plain;
    for (const ConversionEnd* end : { &written, &cancelled, &memory })
        EXPECT_EQ(StudioFailureText(plain, *end), "");
}

// The plain mode's invalid argument from real runs: the face it could not take, where it
// stands, what is wrong with it, and Keep everything to tick.
TEST(FailureWords, ThePlainModeNamesTheLineItCannotTake)
{
    ScratchDir dir;
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\n";
    WriteBytes(dir.File("uv.obj"), quad + "f 1/1 2/1 3/1 4/1\n");
    struct Row {
        const char* name;
        std::string sculpt;
        std::string uv;
        std::vector<std::string> parts;
    };
    // In a row, sculpt is the content of a file, while uv is the name of one written to the
    // scratch folder. Each row spoils one input and keeps the other valid, so the text must name
    // the right file of the two.
    const Row rows[] = {
        { "a triangle in the sculpt", quad + "f 1/1 2/1 3/1 4/1\nf 1/1 2/1 3/1\n", "uv.obj",
            { "Line 7 of the sculpt\n", "sculpt.obj\nis a face of 3 corners:\n    f 1/1 2/1 3/1\n",
                "Tick Keep everything" } },
        { "a sculpt exported without UVs", quad + "f 1 2 3 4\n", "uv.obj",
            { "Line 6 of the sculpt", "a face without UVs", "f 1 2 3 4", "Tick Keep everything" } },
        { "a face of two corners in the UV file", quad + "f 1/1 2/1 3/1 4/1\n", "two.obj",
            { "Line 6 of the UV file\n", "two.obj", "a face of 2 corners",
                "Tick Keep everything" } },
        { "a UV face beyond the sculpt's vertices", quad + "f 1/1 2/1 3/1 4/1\n", "far.obj",
            { "Line 6 of the UV file", "vertex 9, which the sculpt (with its 4 vertices)",
                "Tick Keep everything" } },
    };
    WriteBytes(dir.File("two.obj"), quad + "f 1/1 2/1\n");
    // Corner 9 is beyond the 4 vertices of both files; the text is expected to measure it against
    // the sculpt's.
    WriteBytes(dir.File("far.obj"), quad + "f 1/1 2/1 3/1 9/1\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew for each row, while the UV files stay as they are.
        WriteBytes(dir.File("sculpt.obj"), row.sculpt);
        ConversionJob job;
        job.sculptPath = dir.File("sculpt.obj");
        job.uvPath = dir.File(row.uv);
        job.outPath = dir.File("out.obj");
        CConversionResult result;
        RunConversion(job, {}, result);
        // The job's mode is left at its default, and its refusals arrive as raised ends instead of
        // failures with a kind and a line. A run that ended otherwise would make the text check
        // meaningless, so the test stops here.
        ASSERT_EQ(result.End().status, ConversionStatus::kRaised) << result.End().message;
        ExpectHolds(StudioFailureText(job, result.End()), row.parts);
    }
}

// Nothing matched: the finding kept, the command line's option replaced by the window's box.
TEST(FailureWords, NothingMatchedNamesTheBoxToTick)
{
    ScratchDir dir;
    WriteBytes(dir.File("sculpt.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    // The same square as the sculpt's but 5 units away in z, so that no face lies on another while
    // topology is left off.
    WriteBytes(
        dir.File("uv.obj"), "v 0 0 5\nv 1 0 5\nv 1 1 5\nv 0 1 5\nvt 0 0\nf 1/1 2/1 3/1 4/1\n");
    ConversionJob job;
    job.mode = ConversionMode::kPreserve;
    job.sculptPath = dir.File("sculpt.obj");
    job.uvPath = dir.File("uv.obj");
    job.outPath = dir.File("out.obj");
    CConversionResult result;
    RunConversion(job, {}, result);
    ASSERT_EQ(result.End().kind, FailureKind::kNothingMatched) << result.End().message;
    // Shows first that the option is in the run's own message. Without this, finding no "--" in
    // the window's text, which ExpectHolds checks below, would not prove that the option was
    // replaced.
    ASSERT_NE(result.End().message.find("--topology"), std::string::npos)
        << "the command line's text keeps its option";
    const std::string text = StudioFailureText(job, result.End());
    ExpectHolds(text,
        { job.sculptPath + ":\nNo face of the sculpt lies on a face of " + job.uvPath,
            "so nothing was written.\n\n",
            "tick Follow the mesh where the sculpt moved and press Convert again" });

    // With the mesh followed, what is left to check.
    job.topology = true;
    // No second run is made: the real end is copied and only its reason replaced, with the advice
    // taken from the shared constant. Its message still holds the text of the first run, option
    // included, so the window's words must not be taken from there.
    ConversionEnd followed = result.End();
    followed.reason
        = std::string("no face of the sculpt took UVs.") + kNothingMatchedFollowedAdvice;
    const std::string followedText = StudioFailureText(job, followed);
    ExpectHolds(followedText, { "No face of the sculpt took UVs.\n\n", "this sculpt's UV work" });
    // The box is already ticked in this job, so telling the user to tick it would lead nowhere.
    EXPECT_EQ(followedText.find("tick Follow"), std::string::npos) << followedText;
}

// A missing output folder is found before anything is read, in either mode, and said so.
TEST(FailureWords, AMissingFolderIsNamedBeforeAnythingIsRead)
{
    ScratchDir dir;
    // Both modes must make the check, as each would otherwise fail on its missing inputs.
    for (const ConversionMode mode : { ConversionMode::kPlain, ConversionMode::kPreserve }) {
        ConversionJob job;
        job.mode = mode;
        // Inputs that are not there: the folder is checked first all the same.
        job.sculptPath = dir.File("no-sculpt.obj");
        job.uvPath = dir.File("no-uv.obj");
        // The folder "gone" is never created. The path ends in a forward slash and a name, and the
        // folder named in the text must be cut at that slash.
        job.outPath = dir.File("gone/out.obj");
        CConversionResult result;
        RunConversion(job, {}, result);
        // Had the sculpt been opened first, the end would be about the sculpt and not a failed
        // save.
        ASSERT_EQ(result.End().kind, FailureKind::kSaveFailed) << result.End().message;
        EXPECT_EQ(result.End().problem, SaveProblem::kFolderMissing);
        ExpectHolds(StudioFailureText(job, result.End()),
            { "its folder\n" + dir.File("gone") + "\ndoes not exist" });
    }
}

} // namespace
