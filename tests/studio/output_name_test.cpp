// The names the window proposes from the sculpt it was given.
#include "studio/output_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OutputName, OutputIsProposedBesideTheSculpt)
{
    struct Row {
        const char* sculpt;
        const char* output;
        const char* folder;
        const char* stem;
    };
    // Only the last extension goes, whatever its case, so "head.v2.OBJ" keeps "head.v2". A leading
    // dot starts a name and not an extension. The folder of a file in the root keeps its
    // backslash, and an empty sculpt proposes nothing rather than a bare "-uv.obj".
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

} // namespace
