// The reason beside a Convert that cannot be pressed: the fields still empty, by name.
#include "studio/convert_reason.h"

#include <gtest/gtest.h>

namespace {

// A field holding only a space or a tab counts as empty, just as "" does. The names come in the
// order sculpt, UV, output, and are joined as a sentence: three as "A, B and C", two as "A and B".
TEST(ConvertReason, NamesEveryEmptyField)
{
    struct Row {
        const char* sculpt;
        const char* uv;
        const char* output;
        const char* reason;
    };
    const Row rows[] = {
        { "s.obj", "u.obj", "o.obj", "" },
        { "", "", "", "Fill in Sculpt OBJ, UV OBJ and Output OBJ to convert." },
        { " ", "u.obj", "o.obj", "Fill in Sculpt OBJ to convert." },
        { "s.obj", "", "o.obj", "Fill in UV OBJ to convert." },
        { "s.obj", "u.obj", "\t", "Fill in Output OBJ to convert." },
        { "", "u.obj", "", "Fill in Sculpt OBJ and Output OBJ to convert." },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ConvertReason(row.sculpt, row.uv, row.output), row.reason)
            << row.sculpt << "|" << row.uv << "|" << row.output;
}

} // namespace
