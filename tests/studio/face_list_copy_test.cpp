// The list of faces without UVs as the clipboard takes it.
#include "studio/face_list_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

std::string Copied(std::initializer_list<int32_t> faces)
{
    CArray<int32_t> array;
    for (const int32_t face : faces)
        array.Add(face);
    return FaceListClipboardText(array);
}

// The report's numbers (1-based), one a line, every face however many the list shows.
TEST(FaceListCopy, OneBasedNumbersOneALine)
{
    EXPECT_EQ(Copied({}), "");
    EXPECT_EQ(Copied({ 0 }), "1\r\n");
    EXPECT_EQ(Copied({ 4, 9, 2147483646 }), "5\r\n10\r\n2147483647\r\n");
    CArray<int32_t> many;
    std::string expected;
    for (int32_t face = 0; face < 20000; face += 2) {
        many.Add(face);
        expected += std::to_string(face + 1) + "\r\n";
    }
    EXPECT_EQ(FaceListClipboardText(many), expected);
}

} // namespace
