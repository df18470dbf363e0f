// The window's texts made from what the user typed and what a run ended with.
#include "studio/outcome_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Fill(CArray<int32_t>& array, const std::vector<int32_t>& faces)
{
    for (const int32_t face : faces)
        array.Add(face);
}

TEST(OutcomeText, SummaryLineCountsEveryKindOfFace)
{
    struct Row {
        StudioCounts counts;
        const char* line;
    };
    const Row rows[] = {
        { { 419, 417, 2, 0 }, "419 faces: 417 took UVs, 2 did not, none ambiguous." },
        { { 1, 1, 0, 0 }, "1 face: 1 took UVs, 0 did not, none ambiguous." },
        { { 10, 6, 4, 3 }, "10 faces: 6 took UVs, 4 did not (3 of them ambiguous)." },
        { { 0, 0, 0, 0 }, "0 faces: 0 took UVs, 0 did not, none ambiguous." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(SummaryLine(row.counts), row.line);
    }
}

TEST(OutcomeText, FaceListNumbersFromOneMarksAmbiguousAndStopsAtItsLimit)
{
    struct Row {
        const char* name;
        std::vector<int32_t> unmatched;
        std::vector<int32_t> ambiguous;
        int32_t limit;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        { "none", {}, {}, 3, {} },
        { "marks", { 0, 4, 9 }, { 4 }, 10, { "1", "5 (ambiguous)", "10" } },
        { "all ambiguous", { 2, 3 }, { 2, 3 }, 10, { "3 (ambiguous)", "4 (ambiguous)" } },
        { "exactly the limit", { 1, 2, 3 }, {}, 3, { "2", "3", "4" } },
        { "beyond the limit", { 1, 2, 3, 7, 8 }, { 8 }, 3, { "2", "3", "4", "and 2 more" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CArray<int32_t> unmatched;
        CArray<int32_t> ambiguous;
        Fill(unmatched, row.unmatched);
        Fill(ambiguous, row.ambiguous);
        EXPECT_EQ(FaceListLines(unmatched, ambiguous, row.limit), row.lines);
    }
}

TEST(OutcomeText, OutputIsProposedBesideTheSculpt)
{
    struct Row {
        const char* sculpt;
        const char* output;
        const char* folder;
        const char* stem;
    };
    const Row rows[] = {
        { "C:\\art\\head.obj", "C:\\art\\head-uv.obj", "C:\\art", "head" },
        { "C:\\art\\head.v2.OBJ", "C:\\art\\head.v2-uv.obj", "C:\\art", "head.v2" },
        { "C:\\head", "C:\\head-uv.obj", "C:\\", "head" },
        { "head.obj", "head-uv.obj", "", "head" },
        { "Z:/sculpts/.hidden", "Z:/sculpts/.hidden-uv.obj", "Z:/sculpts", ".hidden" },
        { "", "", "", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sculpt);
        EXPECT_EQ(ProposedOutputPath(row.sculpt), row.output);
        EXPECT_EQ(FolderOf(row.sculpt), row.folder);
        EXPECT_EQ(StemOf(row.sculpt), row.stem);
    }
}

TEST(OutcomeText, PathFieldLosesTheBlanksAndQuotesOfAPastedPath)
{
    struct Row {
        const char* text;
        const char* path;
    };
    const Row rows[] = {
        { "C:\\art\\head.obj", "C:\\art\\head.obj" },
        { "  \"C:\\my art\\head.obj\"\t", "C:\\my art\\head.obj" },
        { "C:\\my art\\head.obj ", "C:\\my art\\head.obj" },
        { "\"", "\"" },
        { "\"\"", "" },
        { "   ", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PathFromField(row.text), row.path);
    }
}

TEST(OutcomeText, ToleranceTextIsTheDefaultAsTyped)
{
    EXPECT_EQ(ToleranceText(kPreserveTolerance), "0.0001");
}

TEST(OutcomeText, OverallProgressNeverGoesBackAndEndsFull)
{
    int last = OverallProgress({}, 1000);
    EXPECT_EQ(last, 0);
    for (const ConversionStage stage : { ConversionStage::kReadSculpt, ConversionStage::kReadUv,
             ConversionStage::kMatch, ConversionStage::kWrite }) {
        for (const double fraction : { 0.0, 0.3, 1.0 }) {
            const int position = OverallProgress({ true, stage, fraction }, 1000);
            EXPECT_GE(position, last);
            last = position;
        }
    }
    EXPECT_EQ(last, 1000);
}

} // namespace
