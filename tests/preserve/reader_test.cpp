/*
 * Feeds OBJ text held in strings to the polygon reader through a callback that copies out byte
 * ranges, then checks the mesh, or the status, line number and message, that comes back. Most
 * tests go through ReadText and repeat one text at several block sizes, so a result that depends
 * on where a block ends shows up as a difference. The last two tests bring callbacks of their own:
 * one read is shared with a second thread, the other has its bytes changed between the count and
 * the parse. Each read fills a fresh mesh, so no test relies on what another left behind.
 */
#include "preserve/reader.h"

#include "common/byte_sum.h"
#include "preserve/lines.h"
#include "support/read_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Presents `text` as a file of text.size() bytes, read with default options. The callback refers
// to `text` in place, which is enough because it is used only during the call.
PolyRead ReadText(
    const std::string& text, uint32_t blockSize, CPolyMesh& mesh, PolyReadError& error)
{
    return ReadPolyObjStream(
        static_cast<uint32_t>(text.size()),
        [&](uint64_t offset, char* to, uint32_t count) {
            const auto at = static_cast<std::size_t>(offset);
            // A request may reach past the end, so it is cut to what is left: with 10 bytes of
            // text, offset 8 and count 7 give 2. The offset must not lie beyond the end, since the
            // subtraction is unsigned and would wrap.
            const std::size_t n = std::min<std::size_t>(count, text.size() - at);
            std::memcpy(to, text.data() + at, n);
            return static_cast<uint32_t>(n);
        },
        blockSize, mesh, {}, error);
}

// Copies an array into a vector so that EXPECT_EQ compares length and elements in one go. T needs
// an operator== for that. An empty array gives an empty vector.
template <class T> std::vector<T> Elements(const CArray<T>& array)
{
    return std::vector<T>(array.GetData(), array.GetData() + array.GetCount());
}

// The "vt" lines where the runs say they stand in `text`, each followed by '|'.
std::string TexText(const std::string& text, const CPolyMesh& mesh)
{
    std::string lines;
    // The walk gets non-const pointers into this copy, while the sum below is taken from `text`,
    // which stays as it was read.
    std::string copy = text;
    for (int32_t i = 0; i < mesh.m_texLineRuns.GetCount(); ++i) {
        const ObjLineRun& run = mesh.m_texLineRuns[i];
        int32_t count = 0;
        // `begin` and `end` are byte offsets into the file, `end` being one past the run's last
        // byte, so they mean something only for the very text the mesh was read from.
        ForEachObjLine(copy.data() + run.begin, copy.data() + run.end, [&](const ObjLine& line) {
            // Stopping at contentEnd drops the line end but keeps a continuation inside the line:
            // "vt 0 \", CR LF, " 1" comes out whole and with a single '|'.
            lines.append(line.begin, line.contentEnd);
            lines += '|';
            ++count;
        });
        // Lines are counted as statements, so a "vt" continued over two physical lines adds one.
        EXPECT_EQ(count, run.lines) << "run " << i;
        // However the blocks cut the lines, the run's sum is that of its bytes.
        EXPECT_EQ(run.sum, ByteSum(run.begin, text.data() + run.begin, run.end - run.begin))
            << "run " << i;
    }
    return lines;
}

// Every file is read through blocks of many sizes: lines, continued lines and CR LF pairs
// cut between blocks must read the same as whole.
TEST(PolyReaderTest, ReadsEveryFormOfFaceAndLine)
{
    struct Case {
        const char* name;
        std::string text;
        // Holds one entry more than there are faces, each face running from its entry to the next:
        // { 0, 3, 6, 9, 13 } is three triangles and a quad.
        std::vector<int32_t> starts;
        // Counted from 0 where the file counts from 1, all faces' corners in a row.
        std::vector<int32_t> vertices;
        // Parallel to `vertices`, with -1 for a corner that names no texture coordinate.
        std::vector<int32_t> tex;
        int32_t positions;
        std::string texText;
    };
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    // A negative index is resolved by what stands before its line: with three positions read, -3
    // is vertex 0; once a fourth has come, "-4 -2 -1" gives 0, 2, 3. A positive index may name a
    // position further down, as in the third case. Normals are accepted in corners but leave
    // nothing in the arrays compared here.
    const Case cases[] = {
        { "corner forms",
            square
                + "vt 0 0\nvt 1 0\nvn 0 0 1\nf 1 2 3\nf 1/1 2/2 3/1\nf 1//1 2//1 3//1\nf 1/2/1 "
                  "2/1/1 3/2/1 4/1/1\n",
            { 0, 3, 6, 9, 13 }, { 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 3 },
            { -1, -1, -1, 0, 1, 0, -1, -1, -1, 1, 0, 1, 0 }, 4, "vt 0 0|vt 1 0|" },
        { "relative indices count back from the line",
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf -3/-1 -2/-1 -1/-1\nv 0 1 0\nf -4 -2 -1\n",
            { 0, 3, 6 }, { 0, 1, 2, 0, 2, 3 }, { 0, 0, 0, -1, -1, -1 }, 4, "vt 0 0|" },
        { "positions named before they stand", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 1 1 0\n", { 0, 3 },
            { 0, 1, 2 }, { -1, -1, -1 }, 3, "" },
        { "CR LF, byte-order mark, tabs, blanks before the keyword",
            "\xEF\xBB\xBFv\t0 0 0\r\n  v 1\t0 0\r\nv 1 1 0 \r\nvt\t0.5\r\n\tf 1/1\t2/1 3/1\r\n",
            { 0, 3 }, { 0, 1, 2 }, { 0, 0, 0 }, 3, "vt\t0.5|" },
        { "carriage returns alone, continued too, and mixed with the other line ends",
            "v 0 0 0\rv 1 \\\r0 0\r\nv 1 1 0\nvt 0 0\r\rf 1/1 2/1 \\\r3/1\r", { 0, 3 }, { 0, 1, 2 },
            { 0, 0, 0 }, 3, "vt 0 0|" },
        { "continued lines",
            "v 0 \\\n0 0\nv 1 0 0\nv 1 1 0\nvt 0 \\\r\n 1\r\nf 1/1 \\\n2/1 \\\n3/1\n", { 0, 3 },
            { 0, 1, 2 }, { 0, 0, 0 }, 3, "vt 0 \\\r\n 1|" },
        { "other lines of every kind are passed over",
            "# comment\no thing\ng a b\nusemtl m\ns off\n#MRGB ff00ff00\nl 1 2\nvp 0.5\nmtllib "
            "x.mtl\n"
                + square + "f 1 2 3 4",
            { 0, 4 }, { 0, 1, 2, 3 }, { -1, -1, -1, -1 }, 4, "" },
        { "numbers of every spelling and colours after positions",
            "v +1 -.5 1e-3\nv 1. 0 0 0.5 0.25 1\nv 0x 0 0\n", {}, {}, {}, 3, "" },
    };
    for (const Case& c : cases) {
        // Size 1 asks for a cut between any two bytes, so inside each CR LF, continuation and
        // byte-order mark; 1 << 18 is longer than any of these texts, which then fit in one block.
        for (const uint32_t blockSize : { 1u, 2u, 3u, 7u, 64u, 1u << 18 }) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
            CPolyMesh mesh;
            PolyReadError error;
            const PolyRead result = ReadText(c.text, blockSize, mesh, error);
            // rfind with position 0 is a starts-with test. It picks out the one case that must
            // fail by its name, so renaming that case would send it to the checks for a good read.
            if (std::string(c.name).rfind("numbers", 0) == 0) {
                // "0x" is not a number: the third line is refused.
                ASSERT_EQ(result, PolyRead::kBadInput);
                EXPECT_EQ(error.line, 3u);
                continue;
            }
            // An ASSERT, because after a refusal the comparisons below would only add noise to the
            // reader's own message.
            ASSERT_EQ(result, PolyRead::kRead) << error.line << ": " << error.message;
            EXPECT_EQ(mesh.m_positions.GetCount(), c.positions);
            std::vector<int32_t> starts = c.starts;
            if (starts.empty())
                starts = { 0 };
            EXPECT_EQ(Elements(mesh.m_faceStarts), starts);
            EXPECT_EQ(Elements(mesh.m_cornerVertices), c.vertices);
            EXPECT_EQ(Elements(mesh.m_cornerTex), c.tex);
            EXPECT_EQ(TexText(c.text, mesh), c.texText);
        }
    }
}

// The comparisons are exact on purpose: a value off by one unit in the last place fails. Positions
// are compared as doubles, texture coordinates as floats.
TEST(PolyReaderTest, NumbersAreCorrectlyRounded)
{
    CPolyMesh mesh;
    PolyReadError error;
    ASSERT_EQ(
        ReadText("v 0.1 -2.5e-5 1234.5678\nv +1 -.5 1e-3 0.5 0.25 1\nvt 0.3\n", 64, mesh, error),
        PolyRead::kRead);
    EXPECT_EQ(mesh.m_positions[0].x, 0.1);
    EXPECT_EQ(mesh.m_positions[0].y, -2.5e-5);
    EXPECT_EQ(mesh.m_positions[0].z, 1234.5678);
    // The three numbers after this position are a colour and must not disturb x, y or z.
    EXPECT_EQ(mesh.m_positions[1].x, 1.0);
    EXPECT_EQ(mesh.m_positions[1].y, -0.5);
    EXPECT_EQ(mesh.m_positions[1].z, 1e-3);
    EXPECT_EQ(mesh.m_texCoords[0].u, 0.3f);
    // The "vt" line gives only one number; the missing second one reads as 0.
    EXPECT_EQ(mesh.m_texCoords[0].v, 0.0f);
}

TEST(PolyReaderTest, LineEndsOfTheFileAreNoted)
{
    struct Case {
        std::string text;
        // The end of the first physical line, even when that line is continued: "v 0 \" ended by a
        // lone CR gives CR although the statement itself ends in CR LF. A text with no line end at
        // all is expected to report "\n".
        std::string firstLineEnd;
        bool unterminated;
    };
    for (const Case& c : { Case { "v 0 0 0\r\nv 1 1 1\n", "\r\n", false },
             Case { "\xEF\xBB\xBFv 0 0 0\nv 1 1 1\r\n", "\n", false },
             Case { "v 0 0 0\rv 1 1 1\r", "\r", false },
             Case { "v 0 \\\r0 0\r\nv 1 1 1\r\n", "\r", false },
             Case { "v 0 0 0\nv 1 1 1", "\n", true }, Case { "v 0 0 0", "\n", true } }) {
        SCOPED_TRACE(c.text);
        // With blocks of one byte a CR arrives without its successor, so whether it stands alone
        // or begins a CR LF is only settled by the next block, or by the end of the file.
        for (const uint32_t blockSize : { 1u, 3u, 64u }) {
            CPolyMesh mesh;
            PolyReadError error;
            ASSERT_EQ(ReadText(c.text, blockSize, mesh, error), PolyRead::kRead);
            EXPECT_EQ(mesh.m_firstLineEnd, c.firstLineEnd);
            EXPECT_EQ(mesh.m_unterminated, c.unterminated);
        }
    }
}

// Text in a wide encoding, which read byte by byte holds no statement at all, is refused
// by its byte-order mark.
TEST(PolyReaderTest, WideTextIsRefused)
{
    // The texts hold zero bytes, so each is built with an explicit length; a plain literal would
    // end at the first zero. The first literal is written in two pieces because "\0" directly
    // followed by the digit 0 would be read as one octal escape.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        { std::string("\xFF\xFEv\0 \0"
                      "0\0",
              7),
            "UTF-16 text; save it as UTF-8 or ASCII" },
        { std::string("\xFE\xFF\0v", 4), "UTF-16 text; save it as UTF-8 or ASCII" },
        { std::string("\xFF\xFE", 2), "UTF-16 text; save it as UTF-8 or ASCII" },
        { std::string("\xFF\xFE\0\0v\0\0\0", 8), "UTF-32 text; save it as UTF-8 or ASCII" },
        { std::string("\0\0\xFE\xFF\0\0\0v", 8), "UTF-32 text; save it as UTF-8 or ASCII" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CPolyMesh mesh;
        PolyReadError error;
        // Blocks of 3 bytes cut the four-byte UTF-32 marks in two. The little-endian one also
        // begins with the whole UTF-16 mark FF FE, so the two can be told apart only with the
        // bytes after it.
        ASSERT_EQ(ReadText(c.text, 3, mesh, error), PolyRead::kBadInput);
        EXPECT_EQ(error.line, 0u);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(PolyReaderTest, RefusedFileLeavesTheMeshEmpty)
{
    CPolyMesh mesh;
    PolyReadError error;
    // The first six lines are good and include a complete face, so there is something to discard
    // when the seventh is refused. Comment lines count towards the line number.
    ASSERT_EQ(ReadText("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n# two lines\n# later\nf 1 2\n", 5, mesh,
                  error),
        PolyRead::kBadInput);
    EXPECT_EQ(error.line, 7u);
    EXPECT_EQ(error.message, "a face needs at least 3 corners, this one has 2");
    EXPECT_EQ(mesh.m_positions.GetCount(), 0);
    EXPECT_EQ(mesh.FaceCount(), 0);
    EXPECT_EQ(mesh.m_cornerVertices.GetCount(), 0);
}

// Polylines are checked as faces are: every point names what is there. They may name
// texture coordinates but no normals.
TEST(PolyReaderTest, PolylinesAreChecked)
{
    // Four lines, so the line under test is the fifth, with three positions and one texture
    // coordinate to refer to.
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\n";
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        { "l 1 2 3 -1", nullptr },
        { "l 1/1 \\\n2/-1", nullptr },
        { "l 1", "a line needs at least 2 points, this one has 1" },
        { "l 1 4", "'4' refers to position 4, but the file has 3" },
        { "l 1/2 2", "'1/2' refers to texture coordinate 2, but the file has 1" },
        { "l 1//1 2", "'1//1' is not a line point (v or v/vt)" },
        { "l 1/1/1 2", "'1/1/1' is not a line point (v or v/vt)" },
        { "l 1 x", "'x' is not a line point (v or v/vt)" },
        { "l 0 1", "'0' holds the index 0; indices start at 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CPolyMesh mesh;
        PolyReadError error;
        const PolyRead result = ReadText(tri + c.line + "\n", 3, mesh, error);
        // A null message marks a line that must be accepted.
        if (c.message == nullptr) {
            EXPECT_EQ(result, PolyRead::kRead) << error.message;
            continue;
        }
        ASSERT_EQ(result, PolyRead::kBadInput);
        EXPECT_EQ(error.line, 5u);
        EXPECT_EQ(error.message, c.message);
    }
}

// Small blocks cut a file into many parts, each parsed from what the count found before
// it: a fault far into the file names the same line, and the same counts, as read whole.
TEST(PolyReaderTest, FaultsLateInTheFileReadTheSameInParts)
{
    // Eight physical lines, among them a continued one.
    const std::string unit = "v 0 0 0\n# note\r\nv 1 0 \\\n0\nv 1 1 0\nvt 0 0\nvn 0 0 1\n"
                             "f -3/-1 -2/-1 -1/-1/-1\n";
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += unit;
    struct Case {
        const char* tail;
        const char* message;
    };
    const Case cases[] = {
        { "f -121 1 2\n", "'-121' refers to position -121, but only 120 come before this line" },
        { "f 1/81 2/1 3/1\n", "'1/81' refers to texture coordinate 81, but the file has 80" },
        { "f 1//-41 2 3\n", "'1//-41' refers to normal -41, but only 40 come before this line" },
        // Quoted as written, though read as the largest index there is.
        { "f 1//00000000000000000081 2 3\n",
            "'1//00000000000000000081' refers to normal 00000000000000000081, but the file has "
            "80" },
        { "f 1/-99999999999999999999 2 3\n",
            "'1/-99999999999999999999' refers to texture coordinate -99999999999999999999, but "
            "only 40 come before this line" },
        { "f 1 2 \\\n\n", "a face needs at least 3 corners, this one has 2" },
        { "vt 0.5 x\n", "'x' is not a number" },
    };
    for (const Case& c : cases) {
        // The body follows the tail again, so the whole file holds 240, 80 and 80. This separates
        // the two limits: relative indices are held against what comes before the line, positive
        // ones against the whole file, hence -121 fails against 120 and 81 against 80.
        const std::string text = body + c.tail + body;
        for (const uint32_t blockSize : { 1u, 3u, 7u, 64u, 1u << 20 }) {
            SCOPED_TRACE(std::string(c.tail) + ", blocks of " + std::to_string(blockSize));
            CPolyMesh mesh;
            PolyReadError error;
            ASSERT_EQ(ReadText(text, blockSize, mesh, error), PolyRead::kBadInput);
            // A continued statement is reported at the line where it starts, as with "f 1 2 \" and
            // its empty second line.
            EXPECT_EQ(error.line, 321u);
            EXPECT_EQ(error.message, c.message);
            EXPECT_EQ(mesh.m_positions.GetCount(), 0);
        }
    }
}

// Another thread taking parts of a read leaves the mesh one thread makes alone.
TEST(PolyReaderTest, AHelperThreadReadsTheSameMesh)
{
    std::string text = "# a grid of quads\n";
    constexpr int kSide = 60;
    for (int y = 0; y <= kSide; ++y) {
        for (int x = 0; x <= kSide; ++x) {
            text += "v " + std::to_string(x) + " " + std::to_string(y) + ".25 0\n";
            text += "vt 0." + std::to_string(x) + " 0." + std::to_string(y) + "\n";
        }
    }
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Indices count from 1 and a row holds kSide + 1 vertices. For x = 0, y = 1, `a` is 62
            // and `b`, the vertex one row on, is 123; a, a + 1, b + 1, b then go round the quad.
            const int a = y * (kSide + 1) + x + 1;
            const int b = a + kSide + 1;
            text += "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(a + 1)
                + "/" + std::to_string(a + 1) + " " + std::to_string(b + 1) + "/"
                + std::to_string(b + 1) + " " + std::to_string(b) + "/" + std::to_string(b) + "\n";
        }
    }
    // Keeps no state and only reads `text`, which no longer changes, so both threads may be in it
    // at once.
    const auto read = [&](uint64_t offset, char* to, uint32_t count) {
        const auto at = static_cast<std::size_t>(offset);
        const std::size_t n = std::min<std::size_t>(count, text.size() - at);
        std::memcpy(to, text.data() + at, n);
        return static_cast<uint32_t>(n);
    };
    constexpr uint32_t kBlock = 97;
    CPolyMesh alone;
    PolyReadError error;
    ASSERT_EQ(ReadPolyObjStream(static_cast<uint32_t>(text.size()), read, kBlock, alone, {}, error),
        PolyRead::kRead);
    // How the threads interleave differs from run to run, so several rounds give a dependence on
    // order more chances to show.
    for (int round = 0; round < 4; ++round) {
        CPolyMesh shared;
        CPolyObjLoad load(shared, {});
        std::atomic<bool> loaded { false };
        std::thread helper([&] {
            // The helper starts before LoadStream does, so Help may be called when there is no
            // work yet, and is simply called again until the load is over.
            while (!loaded.load())
                load.Help();
        });
        load.LoadStream(static_cast<uint32_t>(text.size()), read, kBlock);
        loaded.store(true);
        // Joined before the result is read, so no Help call is still running while the mesh is
        // compared or `load` is destroyed. It also comes before the next ASSERT, since returning
        // with a joinable thread would end the program.
        helper.join();
        ASSERT_EQ(load.Result(error), PolyRead::kRead);
        EXPECT_EQ(Elements(shared.m_faceStarts), Elements(alone.m_faceStarts));
        EXPECT_EQ(Elements(shared.m_cornerVertices), Elements(alone.m_cornerVertices));
        EXPECT_EQ(Elements(shared.m_cornerTex), Elements(alone.m_cornerTex));
        EXPECT_EQ(Elements(shared.m_texLineRuns), Elements(alone.m_texLineRuns));
        ASSERT_EQ(shared.m_positions.GetCount(), alone.m_positions.GetCount());
        // Compares bits, not values, so even 0.0 against -0.0 would fail. The ASSERT on the counts
        // keeps the comparison within both arrays.
        EXPECT_EQ(std::memcmp(shared.m_positions.GetData(), alone.m_positions.GetData(),
                      sizeof(ObjPoint) * static_cast<std::size_t>(alone.m_positions.GetCount())),
            0);
    }
}

} // namespace

namespace {

// A file that changes between the count and the parse holds what neither pass saw whole:
// refused for the file as a whole, the mesh left empty, whichever way it changed.
TEST(PolyReaderTest, AFileChangedBetweenThePassesIsNotReadWhole)
{
    // 39 bytes. The first two changed texts have the same length and swap only the "f" line for
    // another of eight bytes, so nothing but the statements can give the change away; the third
    // stops after 32.
    const std::string counted = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\nvt 0 0\n";
    const struct {
        const char* name;
        std::string parsed;
    } cases[] = {
        { "a statement more", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 1 2 3\nvt 0 0\n" },
        { "a statement fewer", "v 0 0 0\nv 1 0 0\nv 1 1 0\n# 1 2 3\nvt 0 0\n" },
        { "shorter", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n" },
    };
    for (const auto& c : cases) {
        for (const uint32_t blockSize : { 4u, 1u << 20 }) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
            // The count reads up to the file's end last (on one thread; the cut between
            // its parts may read there before it, once): every read after that sees the
            // file as changed. How often the end is read before the parse is learnt from a
            // read of the file unchanged, whose parse reads there once more.
            PolyReadOptions options;
            // On one thread the reads come in the same order each time, so the number learnt from
            // the unchanged read holds for the changed one.
            options.threads = 1;
            int endsBeforeParse = -1;
            // The unchanged read must go first: it sets endsBeforeParse, which the callback
            // consults only when `change` is true.
            for (const bool change : { false, true }) {
                int ends = 0;
                const auto read = [&](uint64_t offset, char* to, uint32_t count) {
                    // Decided before this read is counted, so the read that completes the count
                    // still sees the old bytes and the next one sees the new.
                    const bool changed = change && ends >= endsBeforeParse;
                    const std::string& text = changed ? c.parsed : counted;
                    // The changed text can be shorter than the size announced, so an offset may
                    // lie past its end; clamped, such a read returns 0 bytes instead of wrapping
                    // the subtraction below.
                    const auto at
                        = std::min<std::size_t>(static_cast<std::size_t>(offset), text.size());
                    const std::size_t n = std::min<std::size_t>(count, text.size() - at);
                    std::memcpy(to, text.data() + at, n);
                    if (!changed && at + n == counted.size())
                        ++ends;
                    return static_cast<uint32_t>(n);
                };
                CPolyMesh mesh;
                PolyReadError error;
                const PolyRead result = ReadPolyObjStream(
                    static_cast<uint32_t>(counted.size()), read, blockSize, mesh, options, error);
                if (!change) {
                    ASSERT_EQ(result, PolyRead::kRead);
                    // One of the end reads belonged to the parse: if 2 were seen, 1 came before
                    // it, and the changed text is served right after the first.
                    endsBeforeParse = ends - 1;
                    continue;
                }
                ASSERT_EQ(result, PolyRead::kBadInput);
                EXPECT_EQ(error.line, 0u);
                EXPECT_EQ(error.message, "the file could not be read whole");
                EXPECT_EQ(mesh.m_positions.GetCount(), 0);
                EXPECT_EQ(mesh.m_texLineRuns.GetCount(), 0);
            }
        }
    }
}

} // namespace
