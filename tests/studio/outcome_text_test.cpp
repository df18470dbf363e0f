// The window's texts made from what the user typed and what a run ended with.
#include "studio/outcome_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lets the rows below hold plain vectors, which can be written in braces, and turns them into the
// arrays that FaceListLines takes.
void Fill(CArray<int32_t>& array, const std::vector<int32_t>& faces)
{
    for (const int32_t face : faces)
        array.Add(face);
}

TEST(OutcomeText, SummaryLineCountsEveryKindOfFace)
{
    struct Row {
        ConversionCounts counts;
        const char* line;
    };
    // In each row matched and unmatched add up to faces, and the ambiguous are part of the
    // unmatched: 6 + 4 = 10, with 3 of those 4 ambiguous. When followed is set, the three ways add
    // up to matched, as in 207 + 0 + 210 = 417.
    const Row rows[] = {
        { { .faces = 419, .matched = 417, .unmatched = 2 },
            "419 faces: 417 took UVs, 2 did not, none ambiguous." },
        { { .faces = 1, .matched = 1 }, "1 face: 1 took UVs, 0 did not, none ambiguous." },
        { { .faces = 10, .matched = 6, .unmatched = 4, .ambiguous = 3 },
            "10 faces: 6 took UVs, 4 did not (3 of them ambiguous)." },
        { {}, "0 faces: 0 took UVs, 0 did not, none ambiguous." },
        // The mesh followed: the matched faces by how they were found, a 0 named too.
        { { .faces = 419,
              .matched = 417,
              .unmatched = 2,
              .followed = true,
              .byPosition = 207,
              .byMesh = 210 },
            "419 faces: 417 took UVs (207 by position, 0 under the transform, 210 through the "
            "mesh), 2 did not, none ambiguous." },
        { { .faces = 9,
              .matched = 5,
              .unmatched = 4,
              .ambiguous = 4,
              .followed = true,
              .byTransform = 3,
              .byMesh = 2 },
            "9 faces: 5 took UVs (0 by position, 3 under the transform, 2 through the mesh), 4 "
            "did not (4 of them ambiguous)." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(SummaryLine(row.counts), row.line);
    }
    // Every count of the breakdown grouped as the others are.
    const ConversionCounts large { .faces = 4000000,
        .matched = 3999000,
        .unmatched = 1000,
        .followed = true,
        .byPosition = 1500000,
        .byTransform = 1000,
        .byMesh = 2498000 };
    // The separator is passed in, so the expected text does not hang on the regional settings of
    // the machine.
    EXPECT_EQ(SummaryLine(large, { .separator = "," }),
        "4,000,000 faces: 3,999,000 took UVs (1,500,000 by position, 1,000 under the transform, "
        "2,498,000 through the mesh), 1,000 did not, none ambiguous.");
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
    // Indices count from 0 and lines from 1, so face 4 shows as "5 (ambiguous)". The limit counts
    // faces and not lines: 5 faces with a limit of 3 give 3 numbers and then "and 2 more", 4 lines
    // in all, while exactly 3 faces get no closing line. Face 8 is ambiguous but falls beyond the
    // limit, so its mark is not shown.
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

TEST(OutcomeText, ToleranceTextIsTheDefaultAsTyped)
{
    // Compares the exact text, so a change of the default, an exponent or trailing zeros would
    // fail here.
    EXPECT_EQ(ToleranceText(kPreserveTolerance), "0.0001");
}

} // namespace
