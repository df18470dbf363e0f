// The face named after the plain mode's invalid-argument failure: the first one whose
// corners the dialog's matching cannot look up, at the line the reader saw it on.
#include "transfer/plain_face_scan.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(PlainFaceScanTest, FindsTheFirstFaceTheMatchingCannotLookUp)
{
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\n";
    const std::string good = "f 1/1 2/1 3/1 4/1\n";
    // Lines before the face that fill the reader's first block, so that the face is cut
    // in two by the block's end.
    const std::size_t fillerSize = (1u << 20) - 4 - quad.size();
    std::string filler;
    while (filler.size() < fillerSize)
        filler += "# filler line\n";
    filler.resize(fillerSize - 1);
    filler += '\n';
    const auto fillerLines = static_cast<uint64_t>(std::count(filler.begin(), filler.end(), '\n'));
    const struct {
        const char* name;
        std::string bytes;
        uint64_t line;
        const char* text;
        const char* fault;
    } cases[] = {
        { "every face taken", quad + good + good, 0, "", "" },
        { "a triangle", quad + good + "f 1/1 2/1 3/1\n" + good, 7, "f 1/1 2/1 3/1",
            "a face of 3 corners" },
        { "a v//vn corner", quad + "f 1//1 2//1 3//1 4//1\n", 6, "f 1//1 2//1 3//1 4//1",
            "a face without UVs" },
        { "an index beyond the positions", quad + "f 1/1 2/1 3/1 5/1", 6, "f 1/1 2/1 3/1 5/1",
            "a face naming vertex 5, which the sculpt (with its 4 vertices) does not have" },
        { "a longer face, beyond by its first four corners", quad + "f 1/1 2/1 3/1 7/1 1/1\n", 6,
            "f 1/1 2/1 3/1 7/1 1/1",
            "a face naming vertex 7, which the sculpt (with its 4 vertices) does not have" },
        { "CR LF lines and a byte-order mark", "\xEF\xBB\xBFv 0 0 0\r\nf 1/1 1/1 1/1\r\n", 2,
            "f 1/1 1/1 1/1?", "a face of 3 corners" },
        { "cut by the end of a block", quad + filler + "f 1 2 3 4\n", 6 + fillerLines, "f 1 2 3 4",
            "a face without UVs" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir.File("mesh.obj");
        WriteBytes(path, c.bytes);
        const PlainFaceSpot spot = FindFirstUntakableFace(path, 4);
        if (c.line == 0) {
            EXPECT_EQ(spot.line, 0u);
            continue;
        }
        EXPECT_EQ(spot.text, c.text);
        EXPECT_EQ(spot.line, c.line);
        EXPECT_EQ(spot.fault, c.fault);
    }
}

} // namespace
