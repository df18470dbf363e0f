// Each path field's drop-down of its last files.
#include "studio/recent_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RecentFiles, NewestFirstOnceEachAndNoMoreThanThree)
{
    struct Row {
        const char* name;
        std::vector<std::string> before;
        std::string path;
        std::vector<std::string> after;
    };
    // A file already in the list is moved and not added again. Paths are compared without regard
    // to case or the kind of slash, and the new spelling replaces the old one. In the last row the
    // blanks go first, then the limit of three applies: the new file, a and b stay, c and d are
    // dropped.
    const Row rows[] = {
        { "into nothing", {}, "C:\\a.obj", { "C:\\a.obj" } },
        { "in front", { "C:\\a.obj" }, "C:\\b.obj", { "C:\\b.obj", "C:\\a.obj" } },
        { "the oldest dropped", { "C:\\c.obj", "C:\\b.obj", "C:\\a.obj" }, "C:\\d.obj",
            { "C:\\d.obj", "C:\\c.obj", "C:\\b.obj" } },
        { "one already there moves up", { "C:\\c.obj", "C:\\b.obj", "C:\\a.obj" }, "C:\\a.obj",
            { "C:\\a.obj", "C:\\c.obj", "C:\\b.obj" } },
        { "the same file in another spelling", { "C:\\Models\\A.obj", "C:\\b.obj" },
            "c:/models/a.OBJ", { "c:/models/a.OBJ", "C:\\b.obj" } },
        { "an empty path changes nothing", { "C:\\a.obj" }, "", { "C:\\a.obj" } },
        { "blank and surplus entries of a damaged file go",
            { "", "C:\\a.obj", "", "C:\\b.obj", "C:\\c.obj", "C:\\d.obj" }, "C:\\e.obj",
            { "C:\\e.obj", "C:\\a.obj", "C:\\b.obj" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // RememberFile changes the list in place, so it works on a copy of the constant row.
        std::vector<std::string> recent = row.before;
        RememberFile(recent, row.path);
        EXPECT_EQ(recent, row.after);
    }
}

} // namespace
