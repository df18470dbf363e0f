// The keep-everything writer reads both inputs again while it writes: what it finds there
// must still be what was read and matched, or the save stops and the old output stays.
#include "preserve/writer.h"

#include "preserve/face_matcher.h"
#include "preserve/reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

const std::string kSculpt = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
// A continued line and a CR LF among the texture coordinates, a comment between them.
const std::string kUv = "v 1 1 0\nv 0 0 0\nv 1 0 0\nvt 0 0\nvt 1 0\\\n 0.5\n# c\nvt 1 1\r\n"
                        "f 2/1 3/2 1/3\n";

// Both inputs read and matched as the program reads and matches them.
struct Inputs {
    Inputs(std::string sculptFile, std::string uvFile)
        : sculptPath(std::move(sculptFile))
        , uvPath(std::move(uvFile))
    {
    }
    std::string sculptPath;
    std::string uvPath;
    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
};

::testing::AssertionResult ReadAndMatch(Inputs& in)
{
    PolyReadError error;
    const auto read = [&](const std::string& path, CPolyMesh& mesh, bool keepTexture) {
        PolyReadOptions options;
        options.keepTexture = keepTexture;
        return ReadPolyObjFile(path, mesh, options, error) == PolyRead::kRead;
    };
    if (!read(in.sculptPath, in.sculpt, false) || !read(in.uvPath, in.uv, true))
        return ::testing::AssertionFailure() << error.line << ": " << error.message;
    MatchPolyFaces(in.sculpt, in.uv, kPreserveTolerance, in.match);
    return ::testing::AssertionSuccess();
}

bool Save(const Inputs& in, const std::string& outPath)
{
    return SavePreservedObj(in.sculptPath, in.uvPath, in.sculpt, in.uv, in.match, outPath);
}

TEST(PreserveWriterTest, InputsChangedBeforeTheWrite)
{
    struct Case {
        const char* name;
        std::string sculpt;
        // Empty: the UV file is removed.
        std::string uv;
        // The input the failure names, or nullptr when the save goes through.
        const char* changed;
    };
    const Case cases[] = {
        { "unchanged", kSculpt, kUv, nullptr },
        { "one texture line now another statement", kSculpt,
            "v 1 1 0\nv 0 0 0\nv 1 0 0\nvt 0 0\nvn 1 0\\\n 0.5\n# c\nvt 1 1\r\nf 2/1 3/2 1/3\n",
            "uv.obj" },
        { "UV file cut short", kSculpt, kUv.substr(0, 30), "uv.obj" },
        { "a texture line more before them", kSculpt,
            "v 1 1 0\nv 0 0 0\nv 1 0 0\nvt 0 0\nvt 0 0\nvt 1 0\\\n 0.5\n# c\nvt 1 1\r\n",
            "uv.obj" },
        { "UV file gone", kSculpt, "", "uv.obj" },
        { "a face more in the sculpt", kSculpt + "f 3 2 1\n", kUv, "sculpt.obj" },
        // Edits that keep every line where it was: only what the bytes sum to tells.
        { "a texture value rewritten in place", kSculpt,
            "v 1 1 0\nv 0 0 0\nv 1 0 0\nvt 0 0\nvt 1 0\\\n 0.7\n# c\nvt 1 1\r\nf 2/1 3/2 1/3\n",
            "uv.obj" },
        { "a position rewritten in place", "v 0 0 0\nv 1 0 0\nv 1 1 9\nf 1 2 3\n", kUv,
            "sculpt.obj" },
        { "sculpt cut short", kSculpt.substr(0, kSculpt.size() - 1), kUv, "sculpt.obj" },
        { "sculpt grown by a comment", kSculpt + "# later\n", kUv, "sculpt.obj" },
        { "sculpt grown by zero bytes", kSculpt + std::string(8, '\0'), kUv, "sculpt.obj" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string sculptPath = dir.File("sculpt.obj");
        const std::string uvPath = dir.File("uv.obj");
        const std::string outPath = dir.File("out.obj");
        WriteBytes(sculptPath, kSculpt);
        WriteBytes(uvPath, kUv);
        WriteBytes(outPath, "old");
        Inputs in { sculptPath, uvPath };
        ASSERT_TRUE(ReadAndMatch(in));
        ASSERT_EQ(in.match.m_matched, 1);

        WriteBytes(sculptPath, c.sculpt);
        if (c.uv.empty())
            std::filesystem::remove(uvPath);
        else
            WriteBytes(uvPath, c.uv);
        std::string named;
        std::string message;
        try {
            EXPECT_TRUE(Save(in, outPath));
        } catch (const CFileException& e) {
            named = std::filesystem::path(e.GetFileName()).filename().string();
            message = e.GetErrorMessage();
        }
        if (c.changed == nullptr) {
            EXPECT_EQ(named, "");
            EXPECT_TRUE(BytesEqual("v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\\\n 0.5\nvt 1 1\n"
                                   "f 1/1 2/2 3/3\n",
                ReadBytes(outPath)));
        } else {
            EXPECT_EQ(named, c.changed);
            // A file gone says so in the system's words; any other change says it changed.
            if (!c.uv.empty()) {
                EXPECT_TRUE(message.ends_with(
                    " changed while it was being converted; nothing was written."))
                    << message;
            }
            EXPECT_EQ(ReadBytes(outPath), "old");
        }
    }
}

// The inserted lines take the line end of the sculpt's first line, whatever theirs were;
// a UV file's last line may have none.
TEST(PreserveWriterTest, InsertedLinesTakeTheSculptsLineEnd)
{
    struct Case {
        const char* name;
        std::string sculptLineEnd;
        std::string uvTexLines;
        std::string written;
    };
    const Case cases[] = {
        { "LF into LF", "\n", "vt 0 0\nvt 1 0\nvt 1 1\n", "vt 0 0\nvt 1 0\nvt 1 1\n" },
        { "CR LF into LF", "\n", "vt 0 0\r\nvt 1 0\r\nvt 1 1\r\n", "vt 0 0\nvt 1 0\nvt 1 1\n" },
        { "LF into CR LF", "\r\n", "vt 0 0\nvt 1 0\nvt 1 1\n", "vt 0 0\r\nvt 1 0\r\nvt 1 1\r\n" },
        { "a lone CR ending the file, into LF", "\n", "vt 0 0\nvt 1 0\nvt 1 1\r",
            "vt 0 0\nvt 1 0\nvt 1 1\n" },
        { "mixed, last without", "\r\n", "vt 0 0\r\nvt 1 0\nvt 1 1",
            "vt 0 0\r\nvt 1 0\r\nvt 1 1\r\n" },
        { "LF into CR", "\r", "vt 0 0\nvt 1 0\nvt 1 1\n", "vt 0 0\rvt 1 0\rvt 1 1\r" },
        { "CR, continued too, into LF", "\n", "vt 0 0\rvt 1 \\\r0\rvt 1 1\r",
            "vt 0 0\nvt 1 \\\r0\nvt 1 1\n" },
        // A last part that is empty keeps the line apart from the next.
        { "continued into an empty part, CR into LF", "\n", "vt 0 0\rvt 1 \\\r\rvt 1 1\r",
            "vt 0 0\nvt 1 \\\r\rvt 1 1\n" },
        { "continued into an empty part, CR into CR LF", "\r\n", "vt 0 0\rvt 1 \\\r\rvt 1 1\r",
            "vt 0 0\r\nvt 1 \\\r\r\nvt 1 1\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string& e = c.sculptLineEnd;
        const std::string positions = "v 0 0 0" + e + "v 1 0 0" + e + "v 1 1 0" + e;
        WriteBytes(dir.File("sculpt.obj"), positions + "f 1 2 3" + e);
        // Its face refers forward to texture coordinates after it.
        WriteBytes(dir.File("uv.obj"), "v 9 9 9\nv 8 8 8\nv 7 7 7\nf 1/1 2/2 3/3\n" + c.uvTexLines);
        Inputs in { dir.File("sculpt.obj"), dir.File("uv.obj") };
        ASSERT_TRUE(ReadAndMatch(in));
        ASSERT_TRUE(Save(in, dir.File("out.obj")));
        EXPECT_TRUE(
            BytesEqual(positions + c.written + "f 1 2 3" + e, ReadBytes(dir.File("out.obj"))));
    }
}

// One file as both inputs, under any name: its own texture coordinates come back, read
// where they stand (where files are opened exclusively, through the sculpt's handle).
TEST(PreserveWriterTest, OneFileForBothInputs)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    const std::string path = dir.File("both.obj");
    const std::string both = "v 0 0 0\nv 1 0 0\nv 1 1 0\r\nvt 0.25 0.5\nf 1/1 2/1 3/1\r\n";
    WriteBytes(path, both);
    std::filesystem::create_hard_link(path, dir.File("link.obj"));
    for (const std::string& uvPath : { path, dir.File("sub/../both.obj"), dir.File("link.obj") }) {
        SCOPED_TRACE(uvPath);
        Inputs in { path, uvPath };
        ASSERT_TRUE(ReadAndMatch(in));
        const std::string outPath = dir.File("out.obj");
        ASSERT_TRUE(Save(in, outPath));
        EXPECT_TRUE(BytesEqual(both, ReadBytes(outPath)));
    }
}

// A sculpt of neither texture nor face lines takes the texture lines at its end, each on a
// line of its own whatever its last line was.
TEST(PreserveWriterTest, TextureLinesAfterTheLastLine)
{
    const struct {
        const char* name;
        std::string sculpt;
        std::string written;
    } cases[] = {
        { "after a line end", "v 0 0 0\r\n# x\r\n", "v 0 0 0\r\n# x\r\nvt 1 0\r\n" },
        { "after none", "v 0 0 0\n# x", "v 0 0 0\n# x\nvt 1 0\n" },
        // Not taken in as the continuation of a last line that ends in a backslash, which
        // keeps its meaning: a blank after the backslash.
        { "after a backslash and a line end", "v 0 0 0\r# x \\\r", "v 0 0 0\r# x \\ \rvt 1 0\r" },
        { "after a backslash", "v 0 0 0\n# x \\", "v 0 0 0\n# x \\ \nvt 1 0\n" },
        { "after a backslash and a carriage return, in a file of line feeds", "v 0 0 0\n# x \\\r",
            "v 0 0 0\n# x \\ \rvt 1 0\n" },
        // Joined to an empty line, "v\" would be a position without numbers.
        { "after a statement's backslash", "v 0 0 0\nv\\", "v 0 0 0\nv\\ \nvt 1 0\n" },
        { "after a statement's backslash and a line end", "v 0 0 0\r\nv\\\r\n",
            "v 0 0 0\r\nv\\ \r\nvt 1 0\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        WriteBytes(dir.File("sculpt.obj"), c.sculpt);
        WriteBytes(dir.File("uv.obj"), "v 0 0 0\nvt 1 0\n");
        Inputs in { dir.File("sculpt.obj"), dir.File("uv.obj") };
        ASSERT_TRUE(ReadAndMatch(in));
        ASSERT_TRUE(Save(in, dir.File("out.obj")));
        const std::string written = ReadBytes(dir.File("out.obj"));
        EXPECT_TRUE(BytesEqual(c.written, written));
        CPolyMesh again;
        PolyReadError error;
        ASSERT_EQ(ReadPolyObjFile(dir.File("out.obj"), again, {}, error), PolyRead::kRead);
        EXPECT_EQ(again.m_texCoords.GetCount(), 1);
    }
}

// Texture lines dropped from the start of a sculpt (the UV file has none) leave another line
// first: one that begins with the bytes of a byte-order mark gets an empty line before it,
// so that it is not read as a mark; the sculpt's own mark stays as it is.
TEST(PreserveWriterTest, NoMarkWhereLinesWereDropped)
{
    const struct {
        const char* name;
        std::string sculpt;
        std::string written;
    } cases[] = {
        { "UTF-16's mark", "vt 0 0\r\n\xFE\xFF x\n", "\r\n\xFE\xFF x\n" },
        { "UTF-8's mark", "vt 0 0\n\xEF\xBB\xBFv 1 2 3\n", "\n\xEF\xBB\xBFv 1 2 3\n" },
        { "the sculpt's own mark", "\xEF\xBB\xBFvt 0 0\n# x\n", "\xEF\xBB\xBF# x\n" },
        { "no mark", "vt 0 0\n# x\n", "# x\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        WriteBytes(dir.File("sculpt.obj"), c.sculpt);
        WriteBytes(dir.File("uv.obj"), "v 0 0 0\n");
        Inputs in { dir.File("sculpt.obj"), dir.File("uv.obj") };
        ASSERT_TRUE(ReadAndMatch(in));
        ASSERT_TRUE(Save(in, dir.File("out.obj")));
        EXPECT_TRUE(BytesEqual(c.written, ReadBytes(dir.File("out.obj"))));
        CPolyMesh again;
        PolyReadError error;
        ASSERT_EQ(ReadPolyObjFile(dir.File("out.obj"), again, {}, error), PolyRead::kRead)
            << error.message;
        EXPECT_EQ(again.m_positions.GetCount(), 0);
    }
}

// Polylines that name texture coordinates lose them, since the UV file's take the place of
// the sculpt's; the others stay as they stand. Continued lines on both sides: the first
// face line is written while the UV file's continued texture line is read.
TEST(PreserveWriterTest, PolylinesAndContinuedLines)
{
    ScratchDir dir;
    const std::string sculpt = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.5 0.5\nl -3 -2\nl 1/1 \\\n 3/1\r\n"
                               "f 1/1 2/1 \\\n3/1\n# end\nl 2/-1 1/1 3\n";
    const std::string uv = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.125 \\\n0.25\nvt 1 0\nf 1/1 2/2 3/1\n";
    WriteBytes(dir.File("sculpt.obj"), sculpt);
    WriteBytes(dir.File("uv.obj"), uv);
    Inputs in { dir.File("sculpt.obj"), dir.File("uv.obj") };
    ASSERT_TRUE(ReadAndMatch(in));
    ASSERT_TRUE(Save(in, dir.File("out.obj")));
    EXPECT_TRUE(
        BytesEqual("v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.125 \\\n0.25\nvt 1 0\nl -3 -2\nl 1 3\r\n"
                   "f 1/1 2/2 3/1\n# end\nl 2 1 3\n",
            ReadBytes(dir.File("out.obj"))));
}

// Marking the faces that took no UVs: each run of them under "g veltrano_no_uvs", the group
// in effect before put back where the run ends; every other line as without marking.
TEST(PreserveWriterTest, UnmatchedFacesMarked)
{
    // Faces A = 1 2 3, B = 1 3 4, C = 2 5 6, D = 2 6 3; the UV file holds A and C.
    const auto positions = [](const char* end) {
        std::string s;
        for (const char* v : { "0 0", "1 0", "1 1", "0 1", "2 0", "2 1" })
            s += std::string("v ") + v + " 0" + end;
        return s;
    };
    const std::string uv
        = positions("\n") + "vt 0 0\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\nf 2/1 5/2 6/3\n";
    const std::string tex = "vt 0 0\nvt 1 0\nvt 1 1\n";
    const struct {
        const char* name;
        std::string body;
        std::string written;
        // The line end of the positions (and so of the inserted lines).
        const char* lineEnd = "\n";
    } cases[] = {
        { "no group anywhere, a run at the end of the file", "f 1 2 3\nf 1 3 4\nf 2 6 3\n",
            tex + "f 1/1 2/2 3/3\ng veltrano_no_uvs\nf 1 3 4\nf 2 6 3\ng default\n" },
        { "matched in between, over materials and smoothing, a group put back at the end",
            "g head\nf 1 3 4\nusemtl skin\ns 1\n# c\nf 2 5 6\nf 1 2 3\ng jaw\nf 2 6 3\n",
            "g head\n" + tex
                + "g veltrano_no_uvs\nf 1 3 4\nusemtl skin\ns 1\n# c\ng head\nf 2/1 5/2 6/3\n"
                  "f 1/1 2/2 3/3\ng jaw\ng veltrano_no_uvs\nf 2 6 3\ng jaw\n" },
        { "a run ended by a group line: nothing put back", "g a b\nf 1 3 4\ng b\nf 1 2 3\n",
            "g a b\n" + tex + "g veltrano_no_uvs\nf 1 3 4\ng b\nf 1/1 2/2 3/3\n" },
        { "points and polylines end a run", "f 1 3 4\nl 1 2\nf 2 6 3\np 3\nf 1 2 3\n",
            tex
                + "g veltrano_no_uvs\nf 1 3 4\ng default\nl 1 2\ng veltrano_no_uvs\nf 2 6 3\n"
                  "g default\np 3\nf 1/1 2/2 3/3\n" },
        { "a continued group and face, the last line without its end",
            "g left \\\n right\nf 1 2 3\nf 1 3 \\\n 4",
            "g left \\\n right\n" + tex
                + "f 1/1 2/2 3/3\ng veltrano_no_uvs\nf 1 3 4\ng left   right\n" },
        { "a comment ending in a backslash after the run", "g x\nf 1 3 4\n# end \\",
            "g x\n" + tex + "g veltrano_no_uvs\nf 1 3 4\n# end \\ \ng x\n" },
        { "carriage returns", "g a\r\nf 1 2 3\r\nf 1 3 4\r\n",
            "g a\r\nvt 0 0\r\nvt 1 0\r\nvt 1 1\r\nf 1/1 2/2 3/3\r\ng veltrano_no_uvs\r\n"
            "f 1 3 4\r\ng a\r\n",
            "\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        WriteBytes(dir.File("sculpt.obj"), positions(c.lineEnd) + c.body);
        WriteBytes(dir.File("uv.obj"), uv);
        Inputs in { dir.File("sculpt.obj"), dir.File("uv.obj") };
        ASSERT_TRUE(ReadAndMatch(in));
        ASSERT_TRUE(SavePreservedObj(
            in.sculptPath, in.uvPath, in.sculpt, in.uv, in.match, dir.File("out.obj"), {}, true));
        EXPECT_TRUE(BytesEqual(positions(c.lineEnd) + c.written, ReadBytes(dir.File("out.obj"))));
        // Off, the groups stay as they were.
        ASSERT_TRUE(Save(in, dir.File("plain.obj")));
        EXPECT_EQ(ReadBytes(dir.File("plain.obj")).find("veltrano_no_uvs"), std::string::npos);
    }
}

} // namespace

// The writer walked a step at a time, as the pipeline walks it while later faces are still
// being matched, writes what it writes at once: waiting before any face (a continued one,
// one after texture lines, relative references) changes nothing.
TEST(PreserveWriterTest, WrittenInStepsAsAtOnce)
{
    ScratchDir dir;
    const std::string sculpt = "\xEF\xBB\xBFv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 9 9\n"
                               "f -4 -3 \\\n -2 -1\n# between\nf 1 2 3\nvn 0 0 1\nf 4//1 3//1 \\\n"
                               "\\\n 2//1\nvt 8 8\nf 1 3 4\n# end \\";
    const std::string uv = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                           "f 1/1 2/2 3/3 4/4\nf 1/1 2/2 3/3\nf 4/4 3/3 2/2\nf 1/1 3/3 4/4\n";
    Inputs in { dir.File("sculpt.obj"), dir.File("uv.obj") };
    WriteBytes(in.sculptPath, sculpt);
    WriteBytes(in.uvPath, uv);
    ASSERT_TRUE(ReadAndMatch(in));
    ASSERT_EQ(in.match.m_matched, 4);
    ASSERT_TRUE(Save(in, dir.File("once.obj")));
    const std::string once = ReadBytes(dir.File("once.obj"));
    for (int32_t step = 1; step <= 4; ++step) {
        SCOPED_TRACE(::testing::Message() << "faces " << step << " at a time");
        CPreservedObjSave save;
        ASSERT_TRUE(
            save.Open(in.sculptPath, in.uvPath, in.sculpt, in.uv, in.match, dir.File("steps.obj")));
        CPreservedObjWriter& writer = save.Writer();
        ASSERT_TRUE(writer.WriteHead());
        for (int32_t end = 0; end < 4; end = std::min(4, end + step))
            ASSERT_TRUE(writer.WriteFacesBelow(std::min(4, end + step)));
        ASSERT_TRUE(writer.WriteFacesBelow(4) && writer.Finish() && save.Commit());
        EXPECT_TRUE(BytesEqual(once, ReadBytes(dir.File("steps.obj"))));
    }
}
