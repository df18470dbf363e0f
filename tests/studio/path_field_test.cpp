// What a path field holds once typing and pasting are cleaned off.
#include "studio/path_field.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathField, PathFieldLosesTheBlanksAndQuotesOfAPastedPath)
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

} // namespace
