// The plain conversion in one call: progress through every stage in order, a stop in any
// stage that leaves the output's folder as it was, and each way of failing with its text.
#include "transfer/conversion.h"

#include "bench/gen_obj.h"
#include "framework/exceptions.h"
#include "transfer/uv_merge.h"

#include "support/alloc_failure.h"
#include "support/fault_support.h"
#include "support/progress_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Enough quads that every stage reports several times: both files span several read
// blocks, the matching several steps, the write several chunks.
constexpr uint64_t kQuads = 30000;

// The inputs and the output live in separate scratch folders, so a listing of the output's folder
// shows nothing but what a conversion left there.
class PlainConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp also skips the test body, so no test runs on half-made
        // inputs.
        ASSERT_TRUE(GenerateObjPair(kQuads, 7, m_job.sculptPath.c_str(), m_job.uvPath.c_str()));
    }

    ScratchDir m_inputs;
    ScratchDir m_out;
    // Members are initialised in the order of their declaration, and the paths here come from both
    // folders, so this one has to stay below them. The empty last field is the report's path;
    // tests that want a report set it themselves.
    PlainJob m_job { m_inputs.File("sculpt.obj"), m_inputs.File("uv.obj"), m_out.File("out.obj"),
        {} };
};

// What the dialog's three steps, one after the other, write.
std::string StepByStep(const PlainJob& job, const std::string& path)
{
    // The reference for the one-call conversion. The checks are non-fatal because a function that
    // returns a value cannot use the ASSERT forms, so after a failed step the bytes of whatever is
    // at the path are still returned.
    CObjMesh sculpt;
    CObjMesh uv;
    EXPECT_TRUE(sculpt.LoadObjFile(job.sculptPath));
    EXPECT_TRUE(uv.LoadObjFile(job.uvPath));
    EXPECT_TRUE(SaveMergedObj(sculpt, uv, path, kFaceMatchTolerance));
    return ReadBytes(path);
}

TEST_F(PlainConversionTest, ReportsEveryStageInOrderAndWritesWhatTheStepsWrite)
{
    CRecordingProgress progress;
    PlainOutcome outcome;
    m_job.reportPath = m_out.File("report.json");
    RunPlainConversion(m_job, progress.Control(), outcome);
    ASSERT_EQ(outcome.end.status, ConversionStatus::kWritten) << outcome.end.message;
    EXPECT_TRUE(progress.Orderly(true));
    // The reference is written among the inputs, away from the folder the conversion writes to.
    // The comparison covers whole files, so a change to either route alone shows up here.
    EXPECT_TRUE(
        BytesEqual(StepByStep(m_job, m_inputs.File("steps.obj")), ReadBytes(m_job.outPath)));
    EXPECT_TRUE(FileExists(m_job.reportPath));

    EXPECT_EQ(outcome.summary.faces, outcome.sculpt.m_faces.GetCount());
    // Partners has one entry for each sculpt face, negative where no UV face was found. The list
    // of unmatched faces must name just those, in ascending order: partners of 4, -1, 0, -1 would
    // need the list 1, 3 and a matched count of 2.
    EXPECT_EQ(outcome.partners.GetCount(), outcome.summary.faces);
    int32_t unmatched = 0;
    for (int32_t f = 0; f < outcome.partners.GetCount(); ++f) {
        if (outcome.partners[f] < 0) {
            // Stops before reading past the end when the list is shorter than the negative
            // partners call for.
            ASSERT_LT(unmatched, outcome.unmatchedFaces.GetCount());
            EXPECT_EQ(outcome.unmatchedFaces[unmatched++], f);
        }
    }
    // Catches the opposite error, entries left over in the list after the last unmatched face.
    EXPECT_EQ(unmatched, outcome.unmatchedFaces.GetCount());
    EXPECT_EQ(outcome.summary.matchedFaces, outcome.summary.faces - unmatched);
}

TEST_F(PlainConversionTest, StoppedInAnyStageLeavesTheOutputFolderAsItWas)
{
    m_job.reportPath = m_out.File("report.json");
    for (const bool outputExists : { false, true }) {
        // Stage -1 stands for a stop asked before the run begins; 0 to 3 are cast to the stage in
        // which the recorder asks for it.
        for (const int stage : { -1, 0, 1, 2, 3 }) {
            SCOPED_TRACE(::testing::Message()
                << (stage < 0 ? "asked before the start" : "asked in stage ") << stage
                << (outputExists ? ", over an existing output" : ""));
            if (outputExists)
                WriteBytes(m_job.outPath, "the output of before\n");
            // Taken after the old output is written, so that file belongs to the state that has to
            // survive.
            const std::vector<std::string> before = DirEntries(m_out.Path());
            CRecordingProgress progress(stage < 0
                    ? std::nullopt
                    : std::optional<ConversionStage>(static_cast<ConversionStage>(stage)));
            // With no stage to wait for, the recorder would not ask by itself, so the flag is set
            // by hand before the run.
            progress.m_cancel.store(stage < 0);
            PlainOutcome outcome;
            RunPlainConversion(m_job, progress.Control(), outcome);
            EXPECT_TRUE(progress.CancelAsked());
            EXPECT_EQ(outcome.end.status, ConversionStatus::kCancelled) << outcome.end.message;
            EXPECT_TRUE(progress.Orderly(false));
            // A report was requested too, so this also rules out a report or a temporary file left
            // by a stopped run.
            EXPECT_EQ(DirEntries(m_out.Path()), before);
            if (outputExists) {
                EXPECT_EQ(ReadBytes(m_job.outPath), "the output of before\n");
            }
            // A stopped run hands back no mesh, even when the stop came after the sculpt was
            // loaded.
            EXPECT_EQ(outcome.sculpt.m_faces.GetCount(), 0);
        }
    }
}

TEST_F(PlainConversionTest, FailuresNameTheStepAndTheFile)
{
    // A file that exists but holds nothing must fail with the same text as a missing one.
    WriteBytes(m_inputs.File("empty.obj"), "");
    struct Case {
        const char* name;
        PlainJob job;
        std::string message;
        // The output is in place all the same: only the report failed.
        bool written;
    };
    const std::string missing = m_inputs.File("missing.obj");
    const std::string noFolder = m_out.File("no/such/folder/out.obj");
    const Case cases[] = {
        { "no sculpt", { missing, m_job.uvPath, m_job.outPath, {} },
            "loading the sculpt mesh failed: " + missing, false },
        { "empty sculpt", { m_inputs.File("empty.obj"), m_job.uvPath, m_job.outPath, {} },
            "loading the sculpt mesh failed: " + m_inputs.File("empty.obj"), false },
        { "no UV source", { m_job.sculptPath, missing, m_job.outPath, {} },
            "loading the UV-source mesh failed: " + missing, false },
        { "output in a missing folder", { m_job.sculptPath, m_job.uvPath, noFolder, {} },
            "saving the merged mesh failed: " + noFolder, false },
        // Found before anything is read or written.
        { "report in a missing folder",
            { m_job.sculptPath, m_job.uvPath, m_job.outPath, m_out.File("no/r.json") },
            "saving the report failed: " + m_out.File("no/r.json"), false },
        { "missing sculpt, output in a missing folder", { missing, m_job.uvPath, noFolder, {} },
            "saving the merged mesh failed: " + noFolder, false },
        // Found only by its save, once the output is in place.
        { "report onto a folder", { m_job.sculptPath, m_job.uvPath, m_job.outPath, m_out.Path() },
            "saving the report failed: " + m_out.Path(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the entry count below free of files from earlier cases.
        ScratchDir fresh;
        PlainJob job = c.job;
        // Only cases aimed at the ordinary output are redirected. The path in the missing folder
        // has to stay, since that is what the case tests.
        if (job.outPath == m_job.outPath)
            job.outPath = fresh.File("out.obj");
        CRecordingProgress progress;
        PlainOutcome outcome;
        RunPlainConversion(job, progress.Control(), outcome);
        EXPECT_EQ(outcome.end.status, ConversionStatus::kFailed);
        EXPECT_EQ(outcome.end.message, c.message);
        // The system's reason on a line of its own, where it gave one.
        if (c.message.starts_with("saving") || c.job.sculptPath == missing
            || c.job.uvPath == missing) {
            // The empty sculpt is left out of this check: the file can be opened, so there is no
            // system error to quote.
            EXPECT_NE(outcome.end.detail.find(": cannot be "), std::string::npos)
                << outcome.end.detail;
        }
        EXPECT_TRUE(progress.Orderly(false));
        // One entry means the output alone, without a temporary file. Zero for the report in a
        // missing folder shows that its path is checked before the output is put in place.
        EXPECT_EQ(DirEntries(fresh.Path()).size(), c.written ? 1u : 0u);
    }
}

TEST_F(PlainConversionTest, RaisedFailuresComeBackRaisedWithTheOutputAsItWas)
{
    WriteBytes(m_job.outPath, "the output of before\n");
    {
        SCOPED_TRACE("out of memory");
        // The outcome is declared outside the inner block because it is examined after the fault
        // has been lifted; the checks themselves can then allocate freely.
        PlainOutcome outcome;
        {
            // Zero makes the framework's allocations fail from the very first one.
            FailAllocations noMemory(0);
            RunPlainConversion(m_job, {}, outcome);
        }
        EXPECT_EQ(outcome.end.status, ConversionStatus::kRaised);
        EXPECT_TRUE(outcome.end.outOfMemory);
        EXPECT_EQ(outcome.end.message, CMemoryException().GetErrorMessage());
        EXPECT_TRUE(outcome.end.failure);
    }
#ifndef _WIN32
    {
        SCOPED_TRACE("disk full");
        PlainOutcome outcome;
        {
            // The limit is 65536 bytes per written file. The shortest full face line, such as "f
            // 1/1 2/2 3/3 4/4", takes 18 bytes with its newline, so 30000 faces need at least
            // 540000 and the save must hit the limit. Reading the inputs is not affected.
            FileSizeLimit full(1 << 16);
            RunPlainConversion(m_job, {}, outcome);
        }
        EXPECT_EQ(outcome.end.status, ConversionStatus::kRaised);
        EXPECT_FALSE(outcome.end.outOfMemory);
        EXPECT_NE(outcome.end.message.find("Disk full"), std::string::npos) << outcome.end.message;
    }
#endif
    // Both faults ran against the same old file, so these two checks cover them together.
    EXPECT_EQ(ReadBytes(m_job.outPath), "the output of before\n");
    EXPECT_EQ(DirEntries(m_out.Path()), std::vector<std::string> { "out.obj" });
}

} // namespace
