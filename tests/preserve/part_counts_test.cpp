#include "preserve/part_counts.h"

#include "preserve/lines.h"
#include "support/lehmer.h"
#include "support/read_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

PolyStreamRead ReadOf(const std::string& text)
{
    return [&text](uint64_t offset, char* to, uint32_t count) {
        const auto at = std::min<std::size_t>(static_cast<std::size_t>(offset), text.size());
        const std::size_t n = std::min<std::size_t>(count, text.size() - at);
        std::memcpy(to, text.data() + at, n);
        return static_cast<uint32_t>(n);
    };
}

// Where the lines of `text` start, as one walk over all of it finds them, and its end.
std::vector<uint64_t> LineStarts(std::string text)
{
    std::vector<uint64_t> starts;
    char* const begin = text.data();
    ForEachObjLine(begin, begin + text.size(),
        [&](const ObjLine& line) { starts.push_back(static_cast<uint64_t>(line.begin - begin)); });
    starts.push_back(text.size());
    return starts;
}

// Texts whose bytes are drawn from those that make and continue lines: every way a cut
// could fall inside a carriage return and line feed, after a backslash, or in a run of
// empty lines.
std::vector<std::string> TrickyTexts()
{
    std::vector<std::string> texts = {
        "v 1 2 3\\\r\n 4\r\n\r\rf 1 2 3\\\n\\\r\\\r\n",
        "\\\n\\\n\\\n\\\nx\n",
        "\r\r\n\n\r\\\r\r",
        "no line end at all \\",
    };
    Lehmer random(7);
    const char bytes[] = { 'v', ' ', '1', '\\', '\r', '\n' };
    for (int t = 0; t < 40; ++t) {
        std::string text;
        const int32_t length = 1 + random.Below(60);
        for (int32_t i = 0; i < length; ++i)
            text += bytes[random.Below(static_cast<int32_t>(sizeof bytes))];
        texts.push_back(text);
    }
    return texts;
}

// A cut from any place lands where the whole walk starts a line: never inside a continued
// line nor between a carriage return and its line feed. Searched from every byte, and
// through windows of the stream's own reads, so that lines cross the steps of the search.
TEST(PartCountsTest, ACutLandsWhereTheWholeWalkStartsALine)
{
    for (const std::string& text : TrickyTexts()) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::vector<uint64_t> starts = LineStarts(text);
        const auto size = static_cast<uint32_t>(text.size());
        for (uint64_t from = 1; from <= size; ++from) {
            const uint64_t expected = *std::lower_bound(starts.begin(), starts.end(), from);
            EXPECT_EQ(LineStartAtOrAfter(ReadOf(text), size, from), expected) << "from " << from;
        }
    }
}

// Lines far longer than one step of the search, continued or not.
TEST(PartCountsTest, ACutPassesOverLongLines)
{
    const std::string longLine(10000, 'x');
    for (const std::string& end : { std::string("\n"), std::string("\r\n"), std::string("\r") }) {
        const std::string text = longLine + "\\" + end + longLine + end + "v 1 2 3" + end;
        const auto size = static_cast<uint32_t>(text.size());
        EXPECT_EQ(
            LineStartAtOrAfter(ReadOf(text), size, 5), 2 * longLine.size() + 1 + 2 * end.size());
        EXPECT_EQ(LineStartAtOrAfter(ReadOf(text), size, size - 2), size);
    }
}

// The read cut into many parts of a few bytes, counted and parsed on 1 to 8 threads, makes
// the mesh one part makes, and fails at the same line with the same words (the first
// failure in the file).
TEST(PartCountsTest, EveryThreadCountReadsTheSameMeshAndFailure)
{
    const std::string good = "# a quad\r\nv 0 0 0\r\nv 1 0 0\\\r\n\r\nv 1 1 0\rv 0 1 0\n"
                             "vt 0 0\nvt 1 0\\\n\nvt 1 1\nvt 0 1\n"
                             "f 1/1 2/2 \\\r\n3/3 4/4\r\nl 1 2\\\n 3\rf -4/-4 -3/-3 -2/-2\n";
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += good;
    const std::string bad = text + "f 1 2\n" + text + "v 1 x 3\n" + text;
    for (const std::string* input : { static_cast<const std::string*>(&text), &bad }) {
        CPolyMesh alone;
        PolyReadError aloneError;
        PolyReadOptions options;
        options.threads = 1;
        const auto size = static_cast<uint32_t>(input->size());
        // One part: the block is larger than the whole stream.
        const PolyRead aloneResult
            = ReadPolyObjStream(size, ReadOf(*input), size + 1, alone, options, aloneError);
        ASSERT_EQ(aloneResult, input == &text ? PolyRead::kRead : PolyRead::kBadInput);
        for (const int threads : { 1, 2, 3, 8 }) {
            for (const uint32_t blockSize : { 1u, 5u, 64u }) {
                SCOPED_TRACE(testing::Message() << threads << " threads, blocks of " << blockSize);
                options.threads = threads;
                CPolyMesh mesh;
                PolyReadError error;
                ASSERT_EQ(ReadPolyObjStream(size, ReadOf(*input), blockSize, mesh, options, error),
                    aloneResult);
                EXPECT_EQ(error.line, aloneError.line);
                EXPECT_EQ(error.message, aloneError.message);
                if (aloneResult != PolyRead::kRead)
                    continue;
                EXPECT_GT(mesh.m_partStarts.GetCount(), 2);
                EXPECT_EQ(mesh.m_fileSum, alone.m_fileSum);
                EXPECT_EQ(mesh.m_firstLineEnd, std::string(alone.m_firstLineEnd));
                // Positions and texture coordinates have no padding to compare.
                const auto same = [](const auto& a, const auto& b) {
                    return a.GetCount() == b.GetCount()
                        && std::memcmp(a.GetData(), b.GetData(),
                               sizeof(*a.GetData()) * static_cast<std::size_t>(a.GetCount()))
                        == 0;
                };
                EXPECT_TRUE(same(mesh.m_positions, alone.m_positions));
                EXPECT_TRUE(same(mesh.m_texCoords, alone.m_texCoords));
                EXPECT_TRUE(same(mesh.m_faceStarts, alone.m_faceStarts));
                EXPECT_TRUE(same(mesh.m_cornerVertices, alone.m_cornerVertices));
                EXPECT_TRUE(same(mesh.m_cornerTex, alone.m_cornerTex));
                EXPECT_TRUE(std::equal(mesh.m_texLineRuns.GetData(),
                    mesh.m_texLineRuns.GetData() + mesh.m_texLineRuns.GetCount(),
                    alone.m_texLineRuns.GetData(),
                    alone.m_texLineRuns.GetData() + alone.m_texLineRuns.GetCount()));
            }
        }
    }
}

} // namespace
