// The whole-file save on its own, for what the command-line table of save targets
// (tests/cli) cannot see from outside.
#include "framework/save_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

TEST(SaveFileTest, ReplacedFileKeepsItsAttributes)
{
    ScratchDir dir;
    const std::string target = dir.File("hidden.obj");
    WriteBytes(target, "old");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (!::SetFileAttributesA(target.c_str(), kept)
        || (::GetFileAttributesA(target.c_str()) & kept) != kept)
        GTEST_SKIP() << "this file system keeps no hidden attribute";
    ASSERT_TRUE(AfxSaveFile(target, [](CFile& file) { file.Write("new", 3); }));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(::GetFileAttributesA(target.c_str()) & kept, kept);
}

} // namespace
#endif
