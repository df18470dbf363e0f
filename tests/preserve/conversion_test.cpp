// The keep-everything conversion in one call: progress through every stage in order, a
// stop in any stage that leaves the output's folder as it was, and each way of failing
// with its text.
#include "preserve/conversion.h"

#include "bench/gen_obj.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "preserve/reader.h"
#include "preserve/writer.h"

#include "support/alloc_failure.h"
#include "support/fault_support.h"
#include "support/progress_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Enough quads that every stage reports several times: both files span several read
// blocks and parts, the matching several chunks.
constexpr uint64_t kQuads = 30000;

// Inputs and output live in separate folders, so a listing of m_out shows just what a conversion
// left there.
class PreserveConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GenOptions options;
        options.package = true;
        // A fatal failure in SetUp keeps the test body from running on inputs that were not
        // generated.
        ASSERT_TRUE(
            GenerateObjPair(kQuads, 7, m_job.sculptPath.c_str(), m_job.uvPath.c_str(), options));
    }

    ScratchDir m_inputs;
    ScratchDir m_out;
    // Must stay declared after the two folders: members are initialised in declaration order, and
    // this one asks both for paths.
    PreserveJob m_job = [this] {
        PreserveJob job;
        job.sculptPath = m_inputs.File("sculpt.obj");
        job.uvPath = m_inputs.File("uv.obj");
        job.outPath = m_out.File("out.obj");
        return job;
    }();
};

// What reading, matching and saving one after the other write.
std::string StepByStep(const PreserveJob& job, const std::string& path)
{
    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
    PolyReadOptions sculptOptions;
    // The sculpt is read without its own texture data, while the UV file is read with the default
    // options.
    sculptOptions.keepTexture = false;
    PolyReadError error;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(ReadPolyObjFile(job.sculptPath, sculpt, sculptOptions, error), PolyRead::kRead);
    EXPECT_EQ(ReadPolyObjFile(job.uvPath, uv, {}, error), PolyRead::kRead);
    MatchPolyFaces(sculpt, uv, job.tolerance, match);
    EXPECT_TRUE(SavePreservedObj(job.sculptPath, job.uvPath, sculpt, uv, match, path));
    return ReadBytes(path);
}

TEST_F(PreserveConversionTest, ReportsEveryStageInOrderAndWritesWhatTheStepsWrite)
{
    CRecordingProgress progress;
    PreserveOutcome outcome;
    m_job.reportPath = m_out.File("report.json");
    RunPreserveConversion(m_job, progress.Control(), outcome);
    ASSERT_EQ(outcome.end.status, ConversionStatus::kWritten) << outcome.end.message;
    // Orderly takes true here, where the run goes to its end; the tests of stopped and failed runs
    // pass false.
    EXPECT_TRUE(progress.Orderly(true));
    // The comparison file goes to the input folder, so neither the output nor its report is
    // touched by it.
    EXPECT_TRUE(
        BytesEqual(StepByStep(m_job, m_inputs.File("steps.obj")), ReadBytes(m_job.outPath)));
    EXPECT_TRUE(FileExists(m_job.reportPath));

    const CPolyMatch& match = outcome.match;
    EXPECT_EQ(match.m_faces.GetCount(), outcome.sculpt.FaceCount());
    int32_t unmatched = 0;
    int32_t ambiguous = 0;
    // Rebuilds both lists by walking the faces in order, so the reported ones must be ascending
    // and free of repeats. The two tests are independent: every negative pairing counts as
    // unmatched, whatever the ambiguous list says. Each ASSERT_LT keeps the index below it inside
    // its array.
    for (int32_t f = 0; f < match.m_faces.GetCount(); ++f) {
        if (match.m_faces[f].pairing == kPairingAmbiguous) {
            ASSERT_LT(ambiguous, outcome.ambiguousFaces.GetCount());
            EXPECT_EQ(outcome.ambiguousFaces[ambiguous++], f);
        }
        if (match.m_faces[f].pairing < 0) {
            ASSERT_LT(unmatched, outcome.unmatchedFaces.GetCount());
            EXPECT_EQ(outcome.unmatchedFaces[unmatched++], f);
        }
    }
    // The loop shows that no expected face is absent; equal counts show that the lists hold no
    // extra ones.
    EXPECT_EQ(unmatched, outcome.unmatchedFaces.GetCount());
    EXPECT_EQ(ambiguous, outcome.ambiguousFaces.GetCount());
    EXPECT_EQ(match.m_matched, match.m_faces.GetCount() - unmatched);
}

// The sculpt's "v" lines with x above `cut` moved a little: sculpted further there.
void SculptFurther(const std::string& path, double cut)
{
    const std::string bytes = ReadBytes(path);
    std::string moved;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        // The line feed stays with its line, and a last line without one ends at the end of the
        // file, so untouched lines are copied byte for byte.
        end = end == std::string::npos ? bytes.size() : end + 1;
        const std::string line = bytes.substr(begin, end - begin);
        double x = 0.0, y = 0.0, z = 0.0;
        // rfind with position 0 looks only at the start of the line, which keeps "vt " lines out.
        // A vertex exactly at `cut` stays where it is.
        if (line.rfind("v ", 0) == 0 && std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) == 3
            && x > cut) {
            char text[96];
            // With cut 0.8, "v 0.9 0.1 0" becomes "v 0.900000 0.110000 0.000000". Anything after
            // the third number on such a line is dropped.
            std::snprintf(text, sizeof text, "v %.6f %.6f %.6f\n", x, y + 0.01, z);
            moved += text;
        } else {
            moved += line;
        }
        begin = end;
    }
    WriteBytes(path, moved);
}

// With --topology the faces are settled up to the first one the position match left
// without a partner, and the rest once the walk is over: the output is what matching,
// following the mesh and saving one after the other write, whether that face comes early
// (half the model moved) or late (a corner of it).
class FollowingTheMeshTest : public PreserveConversionTest,
                             public ::testing::WithParamInterface<double> { };

TEST_P(FollowingTheMeshTest, WritesWhatTheStepsWrite)
{
    // The sculpt is changed before either route reads it, so both work from the same bytes.
    SculptFurther(m_job.sculptPath, GetParam());
    m_job.topology = true;
    PreserveOutcome outcome;
    RunPreserveConversion(m_job, {}, outcome);
    ASSERT_EQ(outcome.end.status, ConversionStatus::kWritten) << outcome.end.message;

    // The steps are spelled out instead of calling StepByStep, because FollowMesh has to run
    // between matching and saving.
    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
    PolyReadOptions sculptOptions;
    sculptOptions.keepTexture = false;
    PolyReadError error;
    ASSERT_EQ(ReadPolyObjFile(m_job.sculptPath, sculpt, sculptOptions, error), PolyRead::kRead);
    ASSERT_EQ(ReadPolyObjFile(m_job.uvPath, uv, {}, error), PolyRead::kRead);
    MatchPolyFaces(sculpt, uv, m_job.tolerance, match);
    // Taken before FollowMesh, which raises m_matched in place.
    const int32_t byPosition = match.m_matched;
    TopologyOutcome topology;
    FollowMesh(sculpt, uv, m_job.tolerance, match, topology);
    const std::string steps = m_inputs.File("steps.obj");
    ASSERT_TRUE(SavePreservedObj(m_job.sculptPath, m_job.uvPath, sculpt, uv, match, steps));
    EXPECT_TRUE(BytesEqual(ReadBytes(steps), ReadBytes(m_job.outPath)));
    EXPECT_EQ(outcome.topology.byPosition, byPosition);
    // Equal files would also come out if the walk paired nothing in either route, so this and the
    // last check make sure that it did some work.
    EXPECT_GT(outcome.topology.byMesh, 0);
    EXPECT_EQ(outcome.match.m_matched, match.m_matched);
    EXPECT_GT(match.m_matched, byPosition);
}

INSTANTIATE_TEST_SUITE_P(MovedBeyond, FollowingTheMeshTest, ::testing::Values(0.0, 0.8),
    [](const ::testing::TestParamInfo<double>& row) {
        // Test names may hold only letters, digits and underscores, so 0.8 could not serve as one.
        return row.param == 0.0 ? std::string("half") : std::string("corner");
    });

TEST_F(PreserveConversionTest, StoppedInAnyStageLeavesTheOutputFolderAsItWas)
{
    m_job.reportPath = m_out.File("report.json");
    // The round without an output has to come first: both use the same folder, and the second
    // round leaves a file in it.
    for (const bool outputExists : { false, true }) {
        // Stage -1 stands for a cancel flag set before the run begins; the others ask for the stop
        // from within that stage.
        for (const int stage : { -1, 0, 1, 2, 3 }) {
            SCOPED_TRACE(::testing::Message()
                << (stage < 0 ? "asked before the start" : "asked in stage ") << stage
                << (outputExists ? ", over an existing output" : ""));
            if (outputExists)
                WriteBytes(m_job.outPath, "the output of before\n");
            // Listed after the old output is written, so that file belongs to the expected state.
            const std::vector<std::string> before = DirEntries(m_out.Path());
            CRecordingProgress progress(stage < 0
                    ? std::nullopt
                    : std::optional<ConversionStage>(static_cast<ConversionStage>(stage)));
            progress.m_cancel.store(stage < 0);
            PreserveOutcome outcome;
            RunPreserveConversion(m_job, progress.Control(), outcome);
            // Shows that the request was really made, so the run did reach the stage under test.
            EXPECT_TRUE(progress.CancelAsked());
            EXPECT_EQ(outcome.end.status, ConversionStatus::kCancelled) << outcome.end.message;
            EXPECT_TRUE(progress.Orderly(false));
            // Neither the report nor a partly written file may remain.
            EXPECT_EQ(DirEntries(m_out.Path()), before);
            if (outputExists) {
                // The listing compares names only, so an overwritten output would pass it; the
                // content is checked separately.
                EXPECT_EQ(ReadBytes(m_job.outPath), "the output of before\n");
            }
            // A cancelled run hands back no half-filled mesh.
            EXPECT_EQ(outcome.sculpt.FaceCount(), 0);
        }
    }
}

TEST_F(PreserveConversionTest, FailuresNameTheFileAndTheLine)
{
    const std::string badSculpt = m_inputs.File("bad-sculpt.obj");
    const std::string badUv = m_inputs.File("bad-uv.obj");
    // The bad number sits on the second line and the bad reference below on the fifth, which are
    // the line numbers the messages must carry.
    WriteBytes(badSculpt, "v 0 0 0\nv 1 x 0\nv 1 1 0\nf 1 2 3\n");
    WriteBytes(badUv, "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf 1/1 2/1 4/1\n");
    const std::string missing = m_inputs.File("missing.obj");
    const std::string noFolder = m_out.File("no/such/folder/out.obj");
    const std::string report = m_out.File("no/r.json");
    struct Case {
        const char* name;
        std::string sculpt;
        std::string uv;
        // Empty: into a folder of its own.
        std::string out;
        std::string report;
        std::string message;
        // The output is in place all the same: only the report failed.
        bool written;
    };
    // The third row has two faults at once and fixes which is reported: the error in the UV file
    // comes before the output that cannot be created.
    const Case cases[] = {
        { "bad sculpt", badSculpt, m_job.uvPath, {}, {}, badSculpt + ":2: 'x' is not a number",
            false },
        { "bad UV file", m_job.sculptPath, badUv, {}, {},
            badUv + ":5: '4/1' refers to position 4, but the file has 3", false },
        { "bad UV file and an output that cannot be created", m_job.sculptPath, badUv, noFolder, {},
            badUv + ":5: '4/1' refers to position 4, but the file has 3", false },
        { "no sculpt", missing, m_job.uvPath, {}, {}, missing + ": cannot be opened", false },
        { "no UV file", m_job.sculptPath, missing, {}, {}, missing + ": cannot be opened", false },
        { "output in a missing folder", m_job.sculptPath, m_job.uvPath, noFolder, {},
            noFolder + ": cannot be written", false },
        { "report in a missing folder", m_job.sculptPath, m_job.uvPath, {}, report,
            report + ": cannot be written", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's output out of the next one's count.
        ScratchDir fresh;
        PreserveJob job;
        job.sculptPath = c.sculpt;
        job.uvPath = c.uv;
        job.outPath = c.out.empty() ? fresh.File("out.obj") : c.out;
        job.reportPath = c.report;
        CRecordingProgress progress;
        PreserveOutcome outcome;
        RunPreserveConversion(job, progress.Control(), outcome);
        // A failed report counts as a failed conversion even though the mesh was written, so the
        // last row expects this status too.
        EXPECT_EQ(outcome.end.status, ConversionStatus::kFailed);
        EXPECT_EQ(outcome.end.message, c.message);
        EXPECT_TRUE(progress.Orderly(false));
        // Only the row with `written` set may leave a file. Where the output was directed
        // elsewhere, this folder must stay empty as well.
        EXPECT_EQ(DirEntries(fresh.Path()).size(), c.written ? 1u : 0u);
    }
}

TEST_F(PreserveConversionTest, RaisedFailuresComeBackRaisedWithTheOutputAsItWas)
{
    WriteBytes(m_job.outPath, "the output of before\n");
    {
        SCOPED_TRACE("out of memory");
        PreserveOutcome outcome;
        {
            // Lives in a block of its own, so allocations work again before the checks below,
            // which may need memory themselves.
            FailAllocations noMemory(0);
            RunPreserveConversion(m_job, {}, outcome);
        }
        EXPECT_EQ(outcome.end.status, ConversionStatus::kRaised);
        EXPECT_TRUE(outcome.end.outOfMemory);
        EXPECT_EQ(outcome.end.message, CMemoryException().GetErrorMessage());
        EXPECT_TRUE(outcome.end.failure);
    }
    {
        // The UV file's texture coordinates are copied from the file while the output is
        // written: gone by then, the save stops.
        SCOPED_TRACE("UV file removed while matching");
        // The callback runs in the matching stage, after the UV file has been read, so the failure
        // falls in the save and not in the reading.
        CRecordingProgress progress(
            ConversionStage::kMatch, [&] { EXPECT_TRUE(AfxRemoveFile(m_job.uvPath)); });
        PreserveOutcome outcome;
        RunPreserveConversion(m_job, progress.Control(), outcome);
        EXPECT_EQ(outcome.end.status, ConversionStatus::kRaised);
        EXPECT_FALSE(outcome.end.outOfMemory);
        // Looks for the file name alone, leaving the rest of the wording open.
        EXPECT_NE(outcome.end.message.find("uv.obj"), std::string::npos) << outcome.end.message;
    }
    // Checked once for both failures: had either of them replaced the old output or left a second
    // file beside it, it would show here.
    EXPECT_EQ(ReadBytes(m_job.outPath), "the output of before\n");
    EXPECT_EQ(DirEntries(m_out.Path()), std::vector<std::string> { "out.obj" });
}

} // namespace
