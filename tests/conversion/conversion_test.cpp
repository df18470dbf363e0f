// The one conversion call, in each mode: progress through every stage in order, what the
// result holds, a stop in any stage that leaves the output's folder as it was, each way
// of failing with its kind, file, line and text, and raised failures.
#include "conversion/conversion.h"

#include "bench/gen_obj.h"
#include "conversion/failure_text.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "number/distance_text.h"
#include "preserve/face_matcher.h"
#include "preserve/reader.h"
#include "preserve/typical_edge.h"
#include "preserve/writer.h"
#include "transfer/merged_save.h"
#include "transfer/uv_merge.h"
#include "ui/failed_text.h"

#include "support/alloc_failure.h"
#include "support/fault_support.h"
#include "support/progress_support.h"
#include "support/read_support.h"
#include "support/test_support.h"
#include "support/thread_setting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Enough quads that every stage reports several times: both files span several read
// blocks and parts, the matching several chunks, the write several chunks.
constexpr uint64_t kQuads = 30000;

const char* ModeName(ConversionMode mode)
{
    return mode == ConversionMode::kPlain ? "Plain" : "Preserve";
}

std::string ModeParamName(const ::testing::TestParamInfo<ConversionMode>& info)
{
    return ModeName(info.param);
}

// A pair each mode is meant for: the keep-everything mode's with everything a package's
// exports hold beside the geometry.
void GeneratePair(ConversionMode mode, const std::string& sculpt, const std::string& uv)
{
    GenOptions options;
    options.package = mode == ConversionMode::kPreserve;
    ASSERT_TRUE(GenerateObjPair(kQuads, 7, sculpt.c_str(), uv.c_str(), options));
}

// What the mode's steps, one after the other, write: the dialog's three steps, or reading,
// matching and saving.
std::string StepByStep(const ConversionJob& job, const std::string& path)
{
    if (job.mode == ConversionMode::kPlain) {
        CObjMesh sculpt;
        CObjMesh uv;
        EXPECT_TRUE(sculpt.LoadObjFile(job.sculptPath));
        EXPECT_TRUE(uv.LoadObjFile(job.uvPath));
        EXPECT_TRUE(SaveMergedObj(sculpt, uv, path, kFaceMatchTolerance));
        return ReadBytes(path);
    }
    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
    EXPECT_TRUE(ReadAndMatchPolyPair(job.sculptPath, job.uvPath, job.tolerance, sculpt, uv, match));
    EXPECT_TRUE(SavePreservedObj(job.sculptPath, job.uvPath, sculpt, uv, match, path));
    return ReadBytes(path);
}

// The faces without UVs and the ambiguous ones, from the mode's own record of the match;
// returns how many faces the sculpt has.
int32_t FacesFromTheMatch(const CConversionResult& result, std::vector<int32_t>& unmatched,
    std::vector<int32_t>& ambiguous)
{
    if (const PlainOutcome* plain = result.Plain()) {
        EXPECT_EQ(plain->partners.GetCount(), plain->sculpt.m_faces.GetCount());
        for (int32_t f = 0; f < plain->partners.GetCount(); ++f) {
            if (plain->partners[f] < 0)
                unmatched.push_back(f);
        }
        return plain->sculpt.m_faces.GetCount();
    }
    const CPolyMatch& match = result.Preserve()->match;
    EXPECT_EQ(match.m_faces.GetCount(), result.Preserve()->sculpt.FaceCount());
    for (int32_t f = 0; f < match.m_faces.GetCount(); ++f) {
        if (match.m_faces[f].pairing < 0)
            unmatched.push_back(f);
        if (match.m_faces[f].pairing == kPairingAmbiguous)
            ambiguous.push_back(f);
    }
    return match.m_faces.GetCount();
}

std::vector<int32_t> Listed(const CArray<int32_t>& faces)
{
    return { faces.GetData(), faces.GetData() + faces.GetCount() };
}

class ConversionContract : public ::testing::TestWithParam<ConversionMode> {
protected:
    void SetUp() override
    {
        m_job.mode = GetParam();
        m_job.sculptPath = m_inputs.File("sculpt.obj");
        m_job.uvPath = m_inputs.File("uv.obj");
        m_job.outPath = m_out.File("out.obj");
        GeneratePair(m_job.mode, m_job.sculptPath, m_job.uvPath);
    }

    ScratchDir m_inputs;
    ScratchDir m_out;
    ConversionJob m_job;
};

TEST_P(ConversionContract, ReportsEveryStageInOrderAndWritesWhatTheStepsWrite)
{
    CRecordingProgress progress;
    CConversionResult result;
    m_job.reportPath = m_out.File("report.json");
    RunConversion(m_job, progress.Control(), result);
    ASSERT_EQ(result.End().status, ConversionStatus::kWritten) << result.End().message;
    EXPECT_EQ(result.Mode(), m_job.mode);
    EXPECT_EQ(result.End().kind, FailureKind::kNone);
    EXPECT_TRUE(progress.Orderly(true));
    EXPECT_TRUE(
        BytesEqual(StepByStep(m_job, m_inputs.File("steps.obj")), ReadBytes(m_job.outPath)));
    // The report asked for afterwards, as the window asks, is the one the job wrote.
    ASSERT_TRUE(SaveConversionReport(result, m_inputs.File("later.json")));
    EXPECT_TRUE(BytesEqual(ReadBytes(m_job.reportPath), ReadBytes(m_inputs.File("later.json"))));
    EXPECT_EQ(result.Plain() != nullptr, m_job.mode == ConversionMode::kPlain);
    EXPECT_EQ(result.Preserve() != nullptr, m_job.mode == ConversionMode::kPreserve);
}

TEST_P(ConversionContract, CountsAndFaceListsAgreeWithTheMatch)
{
    // Three quads in a row: the UV file holds the first, not the second, and the third
    // twice with other UVs (the dialog's matching reads the sculpt's positions alone). The
    // keep-everything mode's have a triangle with two corners on one spot too, which a UV
    // face with other UVs on those corners fits both ways round.
    const bool keep = m_job.mode == ConversionMode::kPreserve;
    const std::string positions
        = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\nv 3 1 0\n";
    WriteBytes(m_job.sculptPath,
        positions + "vt 0 0\nf 1/1 2/1 6/1 5/1\nf 2/1 3/1 7/1 6/1\nf 3/1 4/1 8/1 7/1\n"
            + (keep ? "v 0 0 0\nf 1/1 9/1 2/1\n" : ""));
    WriteBytes(m_job.uvPath,
        positions
            + "vt 0 0\nvt 0.5 0\nvt 0.5 0.5\nvt 0 0.5\nvt 1 1\n"
              "f 1/1 2/2 6/3 5/4\nf 3/1 4/2 8/3 7/4\nf 3/5 4/5 8/5 7/5\n"
            + (keep ? "f 1/1 1/2 2/3\n" : ""));
    CConversionResult result;
    RunConversion(m_job, {}, result);
    ASSERT_EQ(result.End().status, ConversionStatus::kWritten) << result.End().message;
    std::vector<int32_t> unmatched;
    std::vector<int32_t> ambiguous;
    const int32_t faces = FacesFromTheMatch(result, unmatched, ambiguous);
    EXPECT_EQ(faces, keep ? 4 : 3);
    EXPECT_EQ(unmatched.empty() ? -1 : unmatched.front(), 1);
    if (keep) {
        EXPECT_EQ(ambiguous, std::vector<int32_t> { 3 });
    }
    EXPECT_EQ(Listed(result.UnmatchedFaces()), unmatched);
    EXPECT_EQ(Listed(result.AmbiguousFaces()), ambiguous);
    const ConversionCounts counts = result.Counts();
    EXPECT_EQ(counts.faces, faces);
    EXPECT_EQ(counts.unmatched, static_cast<int32_t>(unmatched.size()));
    EXPECT_EQ(counts.matched, counts.faces - counts.unmatched);
    EXPECT_EQ(counts.ambiguous, static_cast<int32_t>(ambiguous.size()));
}

TEST_P(ConversionContract, StoppedInAnyStageLeavesTheOutputFolderAsItWas)
{
    m_job.reportPath = m_out.File("report.json");
    for (const bool outputExists : { false, true }) {
        for (const int stage : { -1, 0, 1, 2, 3 }) {
            SCOPED_TRACE(::testing::Message()
                << (stage < 0 ? "asked before the start" : "asked in stage ") << stage
                << (outputExists ? ", over an existing output" : ""));
            if (outputExists)
                WriteBytes(m_job.outPath, "the output of before\n");
            const std::vector<std::string> before = DirEntries(m_out.Path());
            CRecordingProgress progress(stage < 0
                    ? std::nullopt
                    : std::optional<ConversionStage>(static_cast<ConversionStage>(stage)));
            progress.m_cancel.store(stage < 0);
            CConversionResult result;
            RunConversion(m_job, progress.Control(), result);
            EXPECT_TRUE(progress.CancelAsked());
            EXPECT_EQ(result.End().status, ConversionStatus::kCancelled) << result.End().message;
            EXPECT_TRUE(progress.Orderly(false));
            EXPECT_EQ(DirEntries(m_out.Path()), before);
            if (outputExists) {
                EXPECT_EQ(ReadBytes(m_job.outPath), "the output of before\n");
            }
            EXPECT_TRUE(result.UnmatchedFaces().IsEmpty());
        }
    }
}

TEST_P(ConversionContract, RaisedFailuresComeBackRaisedWithTheOutputAsItWas)
{
    WriteBytes(m_job.outPath, "the output of before\n");
    {
        SCOPED_TRACE("out of memory");
        CConversionResult result;
        {
            FailAllocations noMemory(0);
            RunConversion(m_job, {}, result);
        }
        EXPECT_EQ(result.End().status, ConversionStatus::kRaised);
        EXPECT_TRUE(result.End().outOfMemory);
        EXPECT_EQ(result.End().message, CMemoryException().GetErrorMessage());
        EXPECT_TRUE(result.End().failure);
    }
#ifndef _WIN32
    {
        SCOPED_TRACE("disk full");
        CConversionResult result;
        {
            FileSizeLimit full(1 << 16);
            RunConversion(m_job, {}, result);
        }
        EXPECT_EQ(result.End().status, ConversionStatus::kRaised);
        EXPECT_FALSE(result.End().outOfMemory);
        EXPECT_NE(result.End().message.find("Disk full"), std::string::npos)
            << result.End().message;
    }
#endif
    if (m_job.mode == ConversionMode::kPreserve) {
        // The UV file's texture coordinates are copied from the file while the output is
        // written: gone by then, the save stops. (The plain mode holds them all.) On one
        // thread they are copied once the matching has begun; on several, as soon as both
        // files are read, so there the file goes while it is read, where an open file can
        // be removed.
        struct {
            const char* name;
            const char* threads;
            ConversionStage stage;
        } const removals[] = {
            { "UV file removed while matching, on one thread", "1", ConversionStage::kMatch },
#ifndef _WIN32
            { "UV file removed while read", nullptr, ConversionStage::kReadUv },
#endif
        };
        for (const auto& removal : removals) {
            SCOPED_TRACE(removal.name);
            const CThreadSetting threads(removal.threads);
            GeneratePair(m_job.mode, m_job.sculptPath, m_job.uvPath);
            CRecordingProgress progress(
                removal.stage, [&] { EXPECT_TRUE(AfxRemoveFile(m_job.uvPath)); });
            CConversionResult result;
            RunConversion(m_job, progress.Control(), result);
            EXPECT_EQ(result.End().status, ConversionStatus::kRaised);
            EXPECT_FALSE(result.End().outOfMemory);
            EXPECT_NE(result.End().message.find("uv.obj"), std::string::npos)
                << result.End().message;
        }
    }
#ifndef _WIN32
    // On Windows the run holds the sculpt open against every other opener until the output
    // is written, so no one can rewrite it meanwhile.
    if (m_job.mode == ConversionMode::kPreserve) {
        // A digit of the last face rewritten in place keeps every line where it was; the
        // writer reaches it only once the matching is done. (The writer's own tests change
        // each input every way.)
        SCOPED_TRACE("sculpt rewritten in place while matching");
        // Fresh inputs: the case before removed the UV file.
        GeneratePair(m_job.mode, m_job.sculptPath, m_job.uvPath);
        CRecordingProgress progress(ConversionStage::kMatch, [&] {
            std::string bytes = ReadBytes(m_job.sculptPath);
            const std::size_t at = bytes.rfind("\nf ");
            ASSERT_NE(at, std::string::npos);
            char& digit = bytes[bytes.find_first_of("0123456789", at)];
            digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
            WriteBytes(m_job.sculptPath, bytes);
        });
        CConversionResult result;
        RunConversion(m_job, progress.Control(), result);
        EXPECT_EQ(result.End().status, ConversionStatus::kRaised);
        EXPECT_EQ(result.End().message,
            AfxFullPath(m_job.sculptPath)
                + " changed while it was being converted; nothing was written.");
    }
#endif
    EXPECT_EQ(ReadBytes(m_job.outPath), "the output of before\n");
    EXPECT_EQ(DirEntries(m_out.Path()), std::vector<std::string> { "out.obj" });
}

INSTANTIATE_TEST_SUITE_P(, ConversionContract,
    ::testing::Values(ConversionMode::kPlain, ConversionMode::kPreserve), ModeParamName);

// The files a failure row names.
enum class Given : uint8_t {
    kNone,
    kGoodSculpt,
    kGoodUv,
    kMissing,
    kEmpty,
    kBadSculpt,
    kBadUv,
    // In a folder of its own, which the row checks is left empty (or holds the output).
    kFreshOut,
    kNoFolder,
    // A folder where a file is to be written.
    kAFolder,
};

struct FailureRow {
    const char* name;
    // Empty for both modes.
    std::optional<ConversionMode> only;
    Given sculpt;
    Given uv;
    Given out;
    Given report;
    FailureKind kind;
    ConversionFile file;
    uint64_t line;
    // The message in each mode; PATH stands for the failing file's path. Where the system
    // gives a reason (`reasoned`), the keep-everything mode's is followed by ": " and it.
    const char* plainMessage;
    const char* preserveMessage;
    // The output is in place all the same: only the report failed.
    bool written;
    bool reasoned;
};

constexpr auto kPlain = ConversionMode::kPlain;
constexpr auto kPreserve = ConversionMode::kPreserve;

const FailureRow kFailureRows[] = {
    { "NoSculpt", {}, Given::kMissing, Given::kGoodUv, Given::kFreshOut, Given::kNone,
        FailureKind::kLoadFailed, ConversionFile::kSculpt, 0,
        "loading the sculpt mesh failed: PATH", "PATH: cannot be opened", false, true },
    { "EmptySculpt", kPlain, Given::kEmpty, Given::kGoodUv, Given::kFreshOut, Given::kNone,
        FailureKind::kLoadFailed, ConversionFile::kSculpt, 0,
        "loading the sculpt mesh failed: PATH", "", false, false },
    { "NoUvFile", {}, Given::kGoodSculpt, Given::kMissing, Given::kFreshOut, Given::kNone,
        FailureKind::kLoadFailed, ConversionFile::kUv, 0, "loading the UV-source mesh failed: PATH",
        "PATH: cannot be opened", false, true },
    { "BadSculpt", kPreserve, Given::kBadSculpt, Given::kGoodUv, Given::kFreshOut, Given::kNone,
        FailureKind::kBadInput, ConversionFile::kSculpt, 2, "", "PATH:2: 'x' is not a number",
        false, false },
    { "BadUvFile", kPreserve, Given::kGoodSculpt, Given::kBadUv, Given::kFreshOut, Given::kNone,
        FailureKind::kBadInput, ConversionFile::kUv, 5, "",
        "PATH:5: '4/1' refers to position 4, but the file has 3", false, false },
    { "BadUvFileBeforeAnOutputThatCannotBeCreated", kPreserve, Given::kGoodSculpt, Given::kBadUv,
        Given::kAFolder, Given::kNone, FailureKind::kBadInput, ConversionFile::kUv, 5, "",
        "PATH:5: '4/1' refers to position 4, but the file has 3", false, false },
    // A missing folder is found before anything is read or written.
    { "OutputInAMissingFolder", {}, Given::kGoodSculpt, Given::kGoodUv, Given::kNoFolder,
        Given::kNone, FailureKind::kSaveFailed, ConversionFile::kOutput, 0,
        "saving the merged mesh failed: PATH", "PATH: cannot be written", false, true },
    { "OutputInAMissingFolderBeforeABadUvFile", kPreserve, Given::kGoodSculpt, Given::kBadUv,
        Given::kNoFolder, Given::kNone, FailureKind::kSaveFailed, ConversionFile::kOutput, 0, "",
        "PATH: cannot be written", false, true },
    { "OutputInAMissingFolderBeforeAMissingSculpt", {}, Given::kMissing, Given::kGoodUv,
        Given::kNoFolder, Given::kNone, FailureKind::kSaveFailed, ConversionFile::kOutput, 0,
        "saving the merged mesh failed: PATH", "PATH: cannot be written", false, true },
    { "ReportInAMissingFolder", {}, Given::kGoodSculpt, Given::kGoodUv, Given::kFreshOut,
        Given::kNoFolder, FailureKind::kSaveFailed, ConversionFile::kReport, 0,
        "saving the report failed: PATH", "PATH: cannot be written", false, true },
    // Found only by its save, once the output is in place.
    { "ReportOntoAFolder", {}, Given::kGoodSculpt, Given::kGoodUv, Given::kFreshOut,
        Given::kAFolder, FailureKind::kSaveFailed, ConversionFile::kReport, 0,
        "saving the report failed: PATH", "PATH: cannot be written", true, true },
};

struct FailureCase {
    ConversionMode mode;
    const FailureRow* row;
};

std::vector<FailureCase> FailureCases()
{
    std::vector<FailureCase> cases;
    for (const ConversionMode mode : { kPlain, kPreserve }) {
        for (const FailureRow& row : kFailureRows) {
            if (!row.only || *row.only == mode)
                cases.push_back({ mode, &row });
        }
    }
    return cases;
}

std::string FailureCaseName(const ::testing::TestParamInfo<FailureCase>& info)
{
    return std::string(ModeName(info.param.mode)) + "_" + info.param.row->name;
}

std::string Replaced(std::string text, const std::string& path)
{
    const std::size_t at = text.find("PATH");
    return at == std::string::npos ? text : text.replace(at, 4, path);
}

// The inputs every failure row of a mode reads, made once: none of them changes them.
const ScratchDir& FailureInputs(ConversionMode mode)
{
    static std::unique_ptr<ScratchDir> dirs[2];
    std::unique_ptr<ScratchDir>& dir = dirs[mode == kPlain ? 0 : 1];
    if (!dir) {
        dir = std::make_unique<ScratchDir>();
        GeneratePair(mode, dir->File("sculpt.obj"), dir->File("uv.obj"));
        WriteBytes(dir->File("empty.obj"), "");
        WriteBytes(dir->File("bad-sculpt.obj"), "v 0 0 0\nv 1 x 0\nv 1 1 0\nf 1 2 3\n");
        WriteBytes(dir->File("bad-uv.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf 1/1 2/1 4/1\n");
    }
    return *dir;
}

class ConversionFailure : public ::testing::TestWithParam<FailureCase> { };

TEST_P(ConversionFailure, NamesItsKindFileAndLine)
{
    const ConversionMode mode = GetParam().mode;
    const FailureRow& row = *GetParam().row;
    const ScratchDir& inputs = FailureInputs(mode);
    ScratchDir fresh;
    ScratchDir other;
    const auto path = [&](Given given, const char* name) -> std::string {
        switch (given) {
        case Given::kNone:
            return {};
        case Given::kGoodSculpt:
            return inputs.File("sculpt.obj");
        case Given::kGoodUv:
            return inputs.File("uv.obj");
        case Given::kMissing:
            return inputs.File("missing.obj");
        case Given::kEmpty:
            return inputs.File("empty.obj");
        case Given::kBadSculpt:
            return inputs.File("bad-sculpt.obj");
        case Given::kBadUv:
            return inputs.File("bad-uv.obj");
        case Given::kFreshOut:
            return fresh.File(name);
        case Given::kNoFolder:
            return other.File(std::string("no/such/folder/") + name);
        case Given::kAFolder:
            return other.Path();
        }
        return {};
    };
    ConversionJob job;
    job.mode = mode;
    job.sculptPath = path(row.sculpt, "sculpt.obj");
    job.uvPath = path(row.uv, "uv.obj");
    job.outPath = path(row.out, "out.obj");
    job.reportPath = path(row.report, "r.json");
    CRecordingProgress progress;
    CConversionResult result;
    RunConversion(job, progress.Control(), result);
    const ConversionEnd& end = result.End();
    ASSERT_EQ(end.status, ConversionStatus::kFailed) << end.message;
    EXPECT_EQ(end.kind, row.kind);
    EXPECT_EQ(end.file, row.file);
    EXPECT_EQ(end.line, row.line);
    const std::string failing = row.file == ConversionFile::kSculpt ? job.sculptPath
        : row.file == ConversionFile::kUv                           ? job.uvPath
        : row.file == ConversionFile::kOutput                       ? job.outPath
                                                                    : job.reportPath;
    EXPECT_EQ(end.path, failing);
    // The system's reason, in its own words (which differ between systems).
    if (row.kind == FailureKind::kLoadFailed || row.kind == FailureKind::kSaveFailed) {
        EXPECT_EQ(!end.reason.empty(), row.reasoned) << end.reason;
    }
    const std::string reason = row.reasoned ? ": " + end.reason : std::string();
    const std::string message = mode == kPlain ? Replaced(row.plainMessage, failing)
                                               : Replaced(row.preserveMessage, failing) + reason;
    EXPECT_EQ(end.message, message);
    EXPECT_EQ(FailureMessage(mode, end), message);
    // The plain mode's two lines as the dialog's, then the reason on a third.
    const std::string third = !row.reasoned ? std::string()
                                            : "\n" + failing
            + (row.kind == FailureKind::kLoadFailed ? ": cannot be opened" : ": cannot be written")
            + reason;
    EXPECT_EQ(FailureText(mode, end),
        mode == kPlain ? std::string(kFailedText) + "\n" + message + third : message);
    EXPECT_TRUE(progress.Orderly(false));
    EXPECT_EQ(DirEntries(fresh.Path()).size(), row.written ? 1u : 0u);
    EXPECT_TRUE(DirEntries(other.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(, ConversionFailure, ::testing::ValuesIn(FailureCases()), FailureCaseName);

// A keep-everything run that cannot mean what was asked writes nothing, the output (here the
// sculpt itself, which it may be) left as it was with nothing beside it: a given tolerance
// above a quarter of the sculpt's typical edge is refused, naming the edge and a tolerance
// that works (the same tolerance not given is taken), and a UV file on which no face of the
// sculpt lies (of another scale) fails once matched, though the save was under way.
TEST(PreserveConversion, RefusesATooLargeToleranceAndWritesNothingWhenNoFaceMatched)
{
    ScratchDir inputs;
    const std::string sculptPath = inputs.File("sculpt.obj");
    const std::string uvPath = inputs.File("uv.obj");
    GeneratePair(kPreserve, sculptPath, uvPath);
    CPolyMesh sculpt;
    PolyReadOptions options;
    options.keepTexture = false;
    PolyReadError error;
    ASSERT_EQ(ReadPolyObjFile(sculptPath, sculpt, options, error), PolyRead::kRead);
    const double edge = TypicalEdge(sculpt);
    ASSERT_GT(edge, 0.0);
    // Every position of the UV file twice as far from the origin.
    const std::string scaledUv = inputs.File("scaled-uv.obj");
    {
        const std::string bytes = ReadBytes(uvPath);
        std::string scaled;
        for (std::size_t begin = 0; begin < bytes.size();) {
            const std::size_t end = std::min(bytes.find('\n', begin), bytes.size());
            const std::string line = bytes.substr(begin, end - begin);
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            if (line.starts_with("v ")
                && std::sscanf(line.c_str() + 2, "%lf %lf %lf", &x, &y, &z) == 3)
                scaled += "v " + std::to_string(2 * x) + " " + std::to_string(2 * y) + " "
                    + std::to_string(2 * z) + "\n";
            else
                scaled += line + "\n";
            begin = end + 1;
        }
        WriteBytes(scaledUv, scaled);
    }
    const double tooLarge = std::nextafter(edge / 4, 1.0);
    struct Case {
        const char* name;
        std::string uv;
        double tolerance;
        bool given;
        FailureKind kind;
        // After the sculpt's name; empty for none.
        std::string message;
    };
    const Case cases[] = {
        { "a given tolerance above a quarter of the typical edge", uvPath, tooLarge, true,
            FailureKind::kRefused,
            ": a tolerance of " + DistanceText(tooLarge)
                + " is too large for this sculpt: its typical edge (the median of its "
                  "faces' shortest edges or diagonals) is "
                + DistanceText(edge, 3) },
        { "the same tolerance not given", uvPath, tooLarge, false, FailureKind::kNone, "" },
        { "no face on a face of the UV file", scaledUv, kPreserveTolerance, false,
            FailureKind::kNothingMatched,
            ": no face of the sculpt lies on a face of " + scaledUv
                + " within the tolerance (0.0001), so nothing was written." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir fresh;
        ConversionJob job;
        job.mode = kPreserve;
        job.sculptPath = fresh.File("sculpt.obj");
        WriteBytes(job.sculptPath, ReadBytes(sculptPath));
        job.uvPath = c.uv;
        job.outPath = job.sculptPath;
        job.tolerance = c.tolerance;
        job.toleranceGiven = c.given;
        job.reportPath = fresh.File("report.json");
        CRecordingProgress progress;
        CConversionResult result;
        RunConversion(job, progress.Control(), result);
        const ConversionEnd& end = result.End();
        const bool written = c.kind == FailureKind::kNone;
        EXPECT_EQ(end.status, written ? ConversionStatus::kWritten : ConversionStatus::kFailed)
            << end.message;
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_TRUE(end.message.starts_with(written ? std::string() : job.sculptPath + c.message))
            << end.message;
        EXPECT_TRUE(progress.Orderly(written));
        if (written) {
            EXPECT_EQ(DirEntries(fresh.Path()).size(), 2u);
            continue;
        }
        EXPECT_EQ(end.file, ConversionFile::kSculpt);
        EXPECT_EQ(FailureText(kPreserve, end), end.message);
        EXPECT_EQ(DirEntries(fresh.Path()), std::vector<std::string> { "sculpt.obj" });
        EXPECT_EQ(ReadBytes(job.sculptPath), ReadBytes(sculptPath));
    }
}

// What a front end meets after the conversion, the picture it could not save, is worded by
// its mode's rule for every save; a refused job by its reason alone.
TEST(ConversionFailureText, APictureNotSavedIsWordedAsEverySaveOfItsMode)
{
    EXPECT_EQ(SaveFailedEnd(kPlain, ConversionFile::kPreview, "p.png").message,
        "saving the preview failed: p.png");
    EXPECT_EQ(SaveFailedEnd(kPreserve, ConversionFile::kPreview, "p.png").message,
        "p.png: cannot be written");
    const ConversionEnd refused
        = FailedEnd(FailureKind::kRefused, ConversionFile::kNone, 0, "the tolerance is too large");
    for (const ConversionMode mode : { kPlain, kPreserve }) {
        SCOPED_TRACE(ModeName(mode));
        EXPECT_EQ(FailureMessage(mode, refused), "the tolerance is too large");
        ConversionEnd shown = refused;
        shown.message = FailureMessage(mode, refused);
        EXPECT_EQ(FailureText(mode, shown), "the tolerance is too large");
    }
}

} // namespace
