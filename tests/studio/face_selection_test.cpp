/*
 * Checks that a line of the face list can be turned back into the 0-based index of its face, first
 * with lines written by hand and then with lines FaceListLines makes, and that a line naming no
 * face gives -1.
 */
#include "studio/face_selection.h"

#include "studio/outcome_text.h"

#include <gtest/gtest.h>

namespace {

TEST(FaceOfListLine, TheFaceALineNamesOrNone)
{
    struct Row {
        const char* line;
        int32_t face;
    };
    // 2147483647 is the largest number taken, as 2147483648 does not fit an int32_t.
    const Row rows[] = {
        { "1", 0 },
        { "419", 418 },
        { "12 (ambiguous)", 11 },
        { "3,995,136", 3995135 },
        { "3 995 136 (ambiguous)", 3995135 },
        { "2147483647", 2147483646 },
        { "2147483648", -1 },
        { "0", -1 },
        { "and 12 more", -1 },
        { "", -1 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(FaceOfListLine(row.line), row.face) << row.line;
}

TEST(FaceOfListLine, ReadsBackEveryLineTheListIsMadeOf)
{
    CArray<int32_t> unmatched;
    CArray<int32_t> ambiguous;
    for (const int32_t face : { 0, 6, 99, 12345 })
        unmatched.Add(face);
    ambiguous.Add(99);
    const std::vector<std::string> lines = FaceListLines(unmatched, ambiguous, 3);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(FaceOfListLine(lines[0]), 0);
    EXPECT_EQ(FaceOfListLine(lines[1]), 6);
    EXPECT_EQ(FaceOfListLine(lines[2]), 99);
    // Four faces against a limit of 3 leave one over, and the count in that closing line must not
    // be read as a face number.
    EXPECT_EQ(FaceOfListLine(lines[3]), -1) << lines[3];
}

} // namespace
