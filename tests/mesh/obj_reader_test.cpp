/*
 * Checks how OBJ text becomes a mesh at four levels: one line, a buffer, a stream read in blocks,
 * and a file. Expected elements are written as plain Contents, and ExpectContents compares them
 * with a Snapshot of the mesh. The levels lean on each other: a table of literal results pins down
 * the line parser, the buffer parser is compared with it at every cut of a text, and the stream
 * reader is compared with the buffer parser. A wrong result in the line table can therefore also
 * surface further down, so start with the first failing level.
 */
#include "mesh/obj_mesh.h"
#include "mesh/obj_reader.h"

#include "support/alloc_failure.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// What a number beyond the float range becomes: 1e39 is past the largest float, about 3.4e38.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Serves positions and texture coordinates alike; a component the line does not give is expected
// as 0.
struct Vec {
    float x, y, z;
};

// What a mesh holds, in a form that compares and prints well.
struct Contents {
    std::vector<Vec> vertices;
    std::vector<Vec> texCoords;
    // Eight values a face: vertex index, then texture index, for each of four corners. Indices are
    // one less than in the text and -1 marks a missing one, so "f 1/5 2/6 3/7" is 0 4 1 5 2 6 -1
    // -1.
    std::vector<std::vector<int32_t>> faces;
};

Contents Snapshot(const CObjMesh& mesh)
{
    Contents c;
    for (int32_t i = 0; i < mesh.m_vertices.GetCount(); ++i)
        c.vertices.push_back({ mesh.m_vertices[i].x, mesh.m_vertices[i].y, mesh.m_vertices[i].z });
    for (int32_t i = 0; i < mesh.m_texCoords.GetCount(); ++i)
        c.texCoords.push_back(
            { mesh.m_texCoords[i].x, mesh.m_texCoords[i].y, mesh.m_texCoords[i].z });
    // All eight fields are copied, also those of a triangle's absent fourth corner, so a stale
    // value there fails the comparison.
    for (int32_t i = 0; i < mesh.m_faces.GetCount(); ++i)
        c.faces.emplace_back(mesh.m_faces[i].fields, mesh.m_faces[i].fields + 8);
    return c;
}

// Bitwise, so that -0 and +0 differ and an infinity equals itself.
bool SameFloat(float a, float b)
{
    // The sign test is what separates -0 from +0, since == holds them equal. Two NaNs match when
    // their signs do, whatever their payload.
    return std::signbit(a) == std::signbit(b) && (a == b || (std::isnan(a) && std::isnan(b)));
}

// The size check must be an ASSERT: it returns before the loop could index past the end of a
// shorter actual array.
void ExpectVecs(const std::vector<Vec>& expected, const std::vector<Vec>& actual, const char* what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(SameFloat(expected[i].x, actual[i].x) && SameFloat(expected[i].y, actual[i].y)
            && SameFloat(expected[i].z, actual[i].z))
            << what << " " << i << ": expected (" << expected[i].x << ", " << expected[i].y << ", "
            << expected[i].z << "), got (" << actual[i].x << ", " << actual[i].y << ", "
            << actual[i].z << ")";
    }
}

// A failed ASSERT in ExpectVecs leaves only that call, so one mismatched array does not hide the
// state of the others.
void ExpectContents(const Contents& expected, const CObjMesh& mesh)
{
    const Contents actual = Snapshot(mesh);
    ExpectVecs(expected.vertices, actual.vertices, "vertex");
    ExpectVecs(expected.texCoords, actual.texCoords, "texture coordinate");
    EXPECT_EQ(expected.faces, actual.faces);
}

using Face = std::vector<int32_t>;
// A corner that cannot be read counts as index 0 in the text, which the minus one turns into -1.
const Face kAllMissing = { -1, -1, -1, -1, -1, -1, -1, -1 };

struct LineCase {
    const char* line;
    Contents expected;
};

// Reading stops at the first field that does not fit, and the rest keep their defaults: "1,5 2 3"
// gives 1 0 0, and "1/1/1" ends the face after its first corner. Negative indices are not relative
// to the end; -1 simply becomes -2. A keyword needs a blank after it, not a tab, and "v " is still
// too short to be an element while "v" with two blanks is a zero vertex.
TEST(ParseObjLineTest, EachLineAppendsAtMostOneElement)
{
    // 16777219 lies exactly between the floats 16777218 and 16777220. The lower one is expected
    // here; rounding the tie to even would give the upper one and fail the row.
    const LineCase cases[] = {
        { "v 1 2 3", { { { 1, 2, 3 } }, {}, {} } },
        { "v 1 2", { { { 1, 2, 0 } }, {}, {} } },
        { "v 1 2 3 0.5 0.5 0.5", { { { 1, 2, 3 } }, {}, {} } },
        { "v x y z", { { { 0, 0, 0 } }, {}, {} } },
        { "v 1,5 2 3", { { { 1, 0, 0 } }, {}, {} } },
        { "v 1e 2 3", { { { 1, 2, 3 } }, {}, {} } },
        { "v inf 2 3", { { { 0, 0, 0 } }, {}, {} } },
        { "v 0x10 2 3", { { { 0, 0, 0 } }, {}, {} } },
        { "v 16777219 0 0", { { { 16777218, 0, 0 } }, {}, {} } },
        { "v 1e39 0 0", { { { kInf, 0, 0 } }, {}, {} } },
        { "v -0 -1e39 0", { { { -0.0f, -kInf, 0 } }, {}, {} } },
        { "v  ", { { { 0, 0, 0 } }, {}, {} } },
        { "vt 0.5 0.25", { {}, { { 0.5f, 0.25f, 0 } }, {} } },
        { "vt 0.5 0.5 0.7", { {}, { { 0.5f, 0.5f, 0.7f } }, {} } },
        { "f 1/1 2/2 3/3 4/4", { {}, {}, { { 0, 0, 1, 1, 2, 2, 3, 3 } } } },
        { "f 1/1 2/2 3/3 4/4 5/5", { {}, {}, { { 0, 0, 1, 1, 2, 2, 3, 3 } } } },
        { "f 1/5 2/6 3/7", { {}, {}, { { 0, 4, 1, 5, 2, 6, -1, -1 } } } },
        { "f 1/1/1 2/2/2 3/3/3 4/4/4", { {}, {}, { { 0, 0, -1, -1, -1, -1, -1, -1 } } } },
        { "f 1//1 2//2 3//3 4//4", { {}, {}, { { 0, -1, -1, -1, -1, -1, -1, -1 } } } },
        { "f 1 2 3 4", { {}, {}, { { 0, -1, -1, -1, -1, -1, -1, -1 } } } },
        { "f -1/-1 -2/-2 -3/-3 -4/-4", { {}, {}, { { -2, -2, -3, -3, -4, -4, -5, -5 } } } },
        { "f  ", { {}, {}, { kAllMissing } } },
        // 2^32 + 1 wraps to 1 before the minus one; -2147483648 minus one wraps too.
        { "f 4294967297/1 -2147483648/1", { {}, {}, { { 0, 0, INT32_MAX, 0, -1, -1, -1, -1 } } } },
        { "vn 0 0 1", {} },
        { "# comment", {} },
        { "g head", {} },
        { "usemtl skin", {} },
        { "", {} },
        { "v", {} },
        { "v ", {} },
        { " v 1 2 3", {} },
        { "V 1 2 3", {} },
        { "v\t1 2 3", {} },
        { "vt\t1 2", {} },
        { "f\t1/1 2/2 3/3", {} },
    };
    for (const LineCase& row : cases) {
        SCOPED_TRACE(row.line);
        CObjMesh mesh;
        mesh.ParseObjLine(row.line);
        ExpectContents(row.expected, mesh);
    }
}

struct BufferCase {
    const char* name;
    // A std::string, not a char pointer, because some rows hold zero bytes that would end a C
    // string early.
    std::string bytes;
    Contents expected;
};

// Carriage returns vanish wherever they stand, which can join digits: "v\r 1 2\r3" is read as "v 1
// 23". A zero byte hides the rest of its line only, and the next line is parsed normally. A
// byte-order mark is skipped at the very start; elsewhere it makes the keyword unrecognisable.
// Rows with zero bytes need their explicit length, as the string constructor would otherwise stop
// at the first one.
TEST(ParseObjBufferTest, LineEndsCarriageReturnsZeroBytesAndMarks)
{
    const std::string quad = "v 1 2 3\nvt 0.5 0.25\nf 1/1 2/2 3/3 4/4\n";
    const Contents quadContents
        = { { { 1, 2, 3 } }, { { 0.5f, 0.25f, 0 } }, { { 0, 0, 1, 1, 2, 2, 3, 3 } } };
    const BufferCase cases[] = {
        { "LF", quad, quadContents },
        { "CR LF", "v 1 2 3\r\nvt 0.5 0.25\r\nf 1/1 2/2 3/3 4/4\r\n", quadContents },
        { "CR anywhere", "v\r 1 2\r3\nv\r\r\n", { { { 1, 23, 0 } }, {}, {} } },
        { "zero byte ends the line", std::string("v 1\0 2 3\nv 4 5 6\n", 17),
            { { { 1, 0, 0 }, { 4, 5, 6 } }, {}, {} } },
        { "no final line feed", "v 1 2 3\nf 1/1 2/2 3/3 4/4",
            { { { 1, 2, 3 } }, {}, { { 0, 0, 1, 1, 2, 2, 3, 3 } } } },
        { "no line feed at all", "v 7 8 9", { { { 7, 8, 9 } }, {}, {} } },
        { "byte-order mark", "\xEF\xBB\xBFv 1 2 3\nv 4 5 6\n",
            { { { 1, 2, 3 }, { 4, 5, 6 } }, {}, {} } },
        { "mark only at the start", "v 1 2 3\n\xEF\xBB\xBFv 4 5 6\n", { { { 1, 2, 3 } }, {}, {} } },
        { "16-bit text", std::string("v\0 \0001\0 \0002\0 \0003\0\n\0", 16), {} },
        { "blank lines", "\n\n\r\n", {} },
    };
    for (const BufferCase& row : cases) {
        SCOPED_TRACE(row.name);
        CObjMesh mesh;
        // The parser works on a copy, so the row stays intact whatever happens to the buffer.
        std::string bytes = row.bytes;
        ParseObjBuffer(mesh, bytes.data(), bytes.size());
        ExpectContents(row.expected, mesh);
    }
}

TEST(ParseObjBufferTest, LongLinesAreParsedWhole)
{
    // Far past any fixed line buffer: 3000 blanks between the numbers.
    std::string bytes
        = "v 1" + std::string(3000, ' ') + "2 3\nvt 4" + std::string(5000, '\r') + " 5\n";
    CObjMesh mesh;
    ParseObjBuffer(mesh, bytes.data(), bytes.size());
    ExpectContents({ { { 1, 2, 3 } }, { { 4, 5, 0 } }, {} }, mesh);
}

TEST(ParseObjBufferTest, AgreesWithLineByLineParsingOnEveryCut)
{
    // Every way of splitting lines (and dropping carriage returns) must give what the
    // line parser gives for the same lines one at a time.
    const std::string text = "v 1.5 -2 3e2\r\nvt .25 1\nf 1/2 3/4 5/6 7/8\r\n# x\nv 9 8 7";
    // The bound is inclusive, so both the empty text and the whole text are tried, as are cuts
    // between a CR and its LF.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string bytes = text.substr(0, cut);
        CObjMesh fast;
        ParseObjBuffer(fast, bytes.data(), bytes.size());
        CObjMesh slow;
        std::string line;
        // Taken afresh from text rather than from bytes, which the buffer parser has already had
        // in its hands.
        for (char c : text.substr(0, cut)) {
            if (c == '\n') {
                slow.ParseObjLine(line.c_str());
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        // The last line has no line feed to trigger it. After a cut just behind a line feed this
        // passes an empty line, which adds nothing.
        slow.ParseObjLine(line.c_str());
        ExpectContents(Snapshot(slow), fast);
    }
}

// Bytes as a stream for LoadObjStream; `shortAfter` cuts every pass's delivery there.
struct MemoryStream {
    std::string bytes;
    // The default lies beyond any text, so the min in Load never picks it and the delivery is
    // complete.
    size_t shortAfter = std::string::npos;
    size_t at = 0;

    bool Load(CObjMesh& mesh, uint32_t blockSize, ObjLoadParts parts = ObjLoadParts::kEverything)
    {
        at = 0;
        // The announced length is always the full size, even when shortAfter withholds bytes; that
        // gap is what the early-end test relies on.
        return LoadObjStream(
            mesh, static_cast<uint32_t>(bytes.size()),
            [this](char* to, uint32_t count) {
                // With 24 bytes, shortAfter 7 and blocks of 8, the first read ends at min(8, 24,
                // 7) and delivers 7 bytes; the next one delivers 0.
                const size_t end = std::min({ at + count, bytes.size(), shortAfter });
                const size_t n = end > at ? end - at : 0;
                std::memcpy(to, bytes.data() + at, n);
                at += n;
                return static_cast<uint32_t>(n);
            },
            [this] { at = 0; }, blockSize, parts);
    }
};

// The buffer parser's result is the reference, so this test shows only that block boundaries
// change nothing. Blocks of one byte put a boundary at every position, and 1 << 18 holds each of
// these texts in a single block.
TEST(LoadObjStreamTest, EveryBlockSizeParsesAsTheWholeBuffer)
{
    // Lines cut at every place a block can end: CR LF split between blocks, marks, zero
    // bytes, lines longer than the block, and no final line feed.
    const std::string texts[] = {
        "\xEF\xBB\xBFv 1 2 3\r\nvt .5 .25\r\nf 1/1 2/2 3/3 4/4\r\nv 4 5 6",
        std::string("v 1\0 2 3\nv\r 4\r5 6\n\n\nvt 7 8\n", 28),
        "v 1" + std::string(300, ' ') + "2 3\nf 1/1 2/2 3/3 4/4\nvt 9" + std::string(100, '\r')
            + " 8\n",
        "\n",
        "v",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\n",
    };
    for (const std::string& text : texts) {
        std::string copy = text;
        CObjMesh whole;
        ParseObjBuffer(whole, copy.data(), copy.size());
        for (const uint32_t blockSize : { 1u, 2u, 3u, 5u, 7u, 16u, 31u, 64u, 1000u, 1u << 18 }) {
            SCOPED_TRACE(
                testing::Message() << "block " << blockSize << " text " << text.substr(0, 12));
            MemoryStream stream { text };
            CObjMesh blocks;
            ASSERT_TRUE(stream.Load(blocks, blockSize));
            ExpectContents(Snapshot(whole), blocks);
            // Passing over positions or texture coordinates must not shift what the other
            // lines become.
            for (const ObjLoadParts parts :
                { ObjLoadParts::kWithoutPositions, ObjLoadParts::kWithoutTexCoords }) {
                SCOPED_TRACE(parts == ObjLoadParts::kWithoutPositions
                        ? "without positions"
                        : "without texture coordinates");
                // Only the array passed over is emptied; the faces must keep the indices they have
                // in a full load.
                Contents expected = Snapshot(whole);
                (parts == ObjLoadParts::kWithoutPositions ? expected.vertices : expected.texCoords)
                    .clear();
                CObjMesh partial;
                ASSERT_TRUE(stream.Load(partial, blockSize, parts));
                ExpectContents(expected, partial);
            }
        }
    }
}

// The text is 24 bytes of three equal lines. A stop after 8 falls on a line end and one after 23
// loses just the last line feed, yet both must fail, although what arrived would parse.
TEST(LoadObjStreamTest, AStreamThatEndsEarlyLoadsNothing)
{
    const std::string text = "v 1 2 3\nv 4 5 6\nv 7 8 9\n";
    for (const size_t shortAfter :
        { size_t { 0 }, size_t { 7 }, size_t { 8 }, size_t { 20 }, text.size() - 1 }) {
        for (const uint32_t blockSize : { 1u, 8u, 4096u }) {
            SCOPED_TRACE(
                testing::Message() << "short after " << shortAfter << ", block " << blockSize);
            MemoryStream stream { text, shortAfter };
            CObjMesh mesh;
            EXPECT_FALSE(stream.Load(mesh, blockSize));
            // Lines complete before the stop must not stay behind either: with blocks of 8 and a
            // stop after 20, two whole vertices have been delivered.
            ExpectContents({}, mesh);
        }
    }
}

class LoadObjFileTest : public ::testing::Test {
protected:
    // Returns the path so that a file can be written within the call that loads it.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }

    ScratchDir m_dir;
};

// One mesh goes through all four loads without being cleared in between, so elements left over
// from an earlier file would show.
TEST_F(LoadObjFileTest, LoadsAndReplaces)
{
    CObjMesh mesh;
    ASSERT_TRUE(mesh.LoadObjFile(Write("a.obj", "v 1 2 3\nv 4 5 6\nvt 0 1\nf 1/1 2/1 1/1 2/1\n")));
    ExpectContents(
        { { { 1, 2, 3 }, { 4, 5, 6 } }, { { 0, 1, 0 } }, { { 0, 0, 1, 0, 0, 0, 1, 0 } } }, mesh);
    ASSERT_TRUE(mesh.LoadObjFile(Write("b.obj", "v 7 8 9\n")));
    ExpectContents({ { { 7, 8, 9 } }, {}, {} }, mesh);
    // "v x" would add a zero vertex in a full load; here it must add nothing, and the faces still
    // refer to vertices 0 and 1.
    ASSERT_TRUE(mesh.LoadObjFile(Write("c.obj", "v 1 2 3\nvt 0 1\nv x\nf 1/1 2/1 1/1 2/1\n"),
        ObjLoadParts::kWithoutPositions));
    ExpectContents({ {}, { { 0, 1, 0 } }, { { 0, 0, 1, 0, 0, 0, 1, 0 } } }, mesh);
    ASSERT_TRUE(mesh.LoadObjFile(Write("d.obj", "v 1 2 3\nvt 0 1\nvt x\nf 1/1 2/1 1/1 2/1\n"),
        ObjLoadParts::kWithoutTexCoords));
    ExpectContents({ { { 1, 2, 3 } }, {}, { { 0, 0, 1, 0, 0, 0, 1, 0 } } }, mesh);
}

TEST_F(LoadObjFileTest, FilesThatDoNotLoad)
{
    CObjMesh mesh;
    // Gives the mesh an element, so that finding it empty afterwards proves the failed load
    // cleared it.
    mesh.ParseObjLine("v 1 2 3");
    EXPECT_FALSE(mesh.LoadObjFile(Write("empty.obj", "")));
    ExpectContents({}, mesh);
    mesh.ParseObjLine("v 1 2 3");
    EXPECT_FALSE(mesh.LoadObjFile(m_dir.File("missing.obj")));
    ExpectContents({}, mesh);
    // A directory and an empty path: only the refusal is checked.
    EXPECT_FALSE(mesh.LoadObjFile(m_dir.Path()));
    EXPECT_FALSE(mesh.LoadObjFile(""));
}

// Success means the bytes were read, not that any element was found; an empty file, by contrast,
// counts as a failure.
TEST_F(LoadObjFileTest, NothingRecognisedStillLoads)
{
    CObjMesh mesh;
    EXPECT_TRUE(mesh.LoadObjFile(Write("comments.obj", "# only a comment\ng group\n")));
    ExpectContents({}, mesh);
    EXPECT_TRUE(mesh.LoadObjFile(Write("utf16.obj", std::string("\xFF\xFEv\0 \0001\0\n\0", 10))));
    ExpectContents({}, mesh);
}

TEST_F(LoadObjFileTest, OutOfMemoryAtEachAllocation)
{
    // The whole-file buffer and each array's storage: the failure surfaces, and the mesh
    // holds no more than what was appended before it.
    const std::string path = Write("quad.obj", "v 1 2 3\nvt 0 1\nf 1/1 1/1 1/1 1/1\n");
    long allocations = 0;
    {
        CObjMesh mesh;
        // The limit is set beyond what this small load needs, so nothing fails and Seen() yields
        // the number of allocations to go through below.
        FailAllocations none(1000);
        ASSERT_TRUE(mesh.LoadObjFile(path));
        allocations = none.Seen();
    }
    // Guards the loop: with a count of 0 it would pass without testing anything.
    ASSERT_GT(allocations, 1);
    for (long failAt = 0; failAt < allocations; ++failAt) {
        SCOPED_TRACE(failAt);
        // Declared outside the inner block, so the mesh outlives both the exception and the forced
        // failure and can still be inspected.
        CObjMesh mesh;
        {
            FailAllocations fail(failAt);
            EXPECT_THROW(mesh.LoadObjFile(path), CMemoryException);
        }
        // The file holds three elements, one for each array, so a load that failed at any
        // allocation can have appended two at most.
        EXPECT_LE(
            mesh.m_vertices.GetCount() + mesh.m_texCoords.GetCount() + mesh.m_faces.GetCount(), 2);
    }
}

} // namespace
