// The reader on several threads holds to what it reads on one: the same elements, bit for
// bit, in the same arrays of the same capacities, for any block size and line layout.
#include "bench/gen_obj.h"
#include "common/progress_relay.h"
#include "framework/file.h"
#include "mesh/obj_mesh.h"
#include "mesh/obj_reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

namespace {

bool Load(
    CObjMesh& mesh, const std::string& bytes, uint32_t blockSize, ObjLoadParts parts, int threads)
{
    size_t at = 0;
    return LoadObjStream(
        mesh, static_cast<uint32_t>(bytes.size()),
        [&](char* to, uint32_t count) {
            const size_t n = std::min<size_t>(count, bytes.size() - at);
            std::memcpy(to, bytes.data() + at, n);
            at += n;
            return static_cast<uint32_t>(n);
        },
        [&] { at = 0; }, blockSize, parts, {}, threads);
}

template <class T> void ExpectSameArray(const CArray<T>& expected, const CArray<T>& actual)
{
    ASSERT_EQ(expected.GetCount(), actual.GetCount());
    EXPECT_EQ(expected.GetCapacity(), actual.GetCapacity());
    if (expected.GetCount() > 0) {
        EXPECT_EQ(std::memcmp(expected.GetData(), actual.GetData(),
                      sizeof(T) * static_cast<size_t>(expected.GetCount())),
            0);
    }
}

// The same bytes read from a file in regions, one a thread, through buffers of every
// size: the ordinary load's mesh, or no value only where the ordinary load grows its
// arrays step by step (carriage returns or zero bytes the quick count misreads).
void ExpectRegionsAlike(const std::string& bytes, const CObjMesh& one, ObjLoadParts parts,
    const std::string& path, uint32_t blockSize)
{
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    const bool plainLines
        = bytes.find('\r') == std::string::npos && bytes.find('\0') == std::string::npos;
    for (const int threads : { 2, 3, 8 }) {
        SCOPED_TRACE(
            testing::Message() << "regions, block " << blockSize << ", threads " << threads);
        CObjMesh many;
        const std::optional<bool> loaded = LoadObjFileInRegions(
            many, file, static_cast<uint32_t>(bytes.size()), parts, {}, threads, blockSize);
        if (!loaded.has_value()) {
            EXPECT_FALSE(plainLines);
            continue;
        }
        ASSERT_TRUE(*loaded);
        ExpectSameArray(one.m_vertices, many.m_vertices);
        ExpectSameArray(one.m_texCoords, many.m_texCoords);
        ExpectSameArray(one.m_faces, many.m_faces);
    }
    // A file shorter than its length says is not loaded.
    CObjMesh shortRead;
    EXPECT_EQ(LoadObjFileInRegions(shortRead, file, static_cast<uint32_t>(bytes.size()) + 1, parts,
                  {}, 3, blockSize),
        std::optional<bool>(false));
    EXPECT_EQ(shortRead.m_vertices.GetCount() + shortRead.m_faces.GetCount(), 0);
}

void ExpectEveryThreadCountAlike(const std::string& bytes, std::initializer_list<uint32_t> blocks)
{
    ScratchDir dir;
    const std::string path = dir.File("layout.obj");
    WriteBytes(path, bytes);
    for (const ObjLoadParts parts : { ObjLoadParts::kEverything, ObjLoadParts::kWithoutPositions,
             ObjLoadParts::kWithoutTexCoords }) {
        for (const uint32_t blockSize : blocks) {
            CObjMesh one;
            ASSERT_TRUE(Load(one, bytes, blockSize, parts, 1));
            for (const int threads : { 2, 3, 8 }) {
                SCOPED_TRACE(testing::Message() << "block " << blockSize << ", threads " << threads
                                                << ", parts " << static_cast<int>(parts));
                CObjMesh many;
                ASSERT_TRUE(Load(many, bytes, blockSize, parts, threads));
                ExpectSameArray(one.m_vertices, many.m_vertices);
                ExpectSameArray(one.m_texCoords, many.m_texCoords);
                ExpectSameArray(one.m_faces, many.m_faces);
            }
            ExpectRegionsAlike(bytes, one, parts, path, blockSize);
        }
    }
}

struct LayoutCase {
    const char* name;
    std::string bytes;
};

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

class ThreadedLayoutTest : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(ThreadedLayoutTest, ReadsAsOneThreadDoes)
{
    ExpectEveryThreadCountAlike(GetParam().bytes, { 1u, 3u, 7u, 64u, 1000u, 1u << 18 });
}

const std::string kQuad = "v 1 2 3\nvt .5 .25\nf 1/1 2/2 3/3 4/4\n";

INSTANTIATE_TEST_SUITE_P(Layouts, ThreadedLayoutTest,
    ::testing::Values(
        LayoutCase { "ByteOrderMarkAndCrLf",
            "\xEF\xBB\xBF" + Repeat("v 1 2 3\r\nvt .5 .25\r\nf 1/1 2/2 3/3\r\n", 40) + "v 4 5 6" },
        LayoutCase { "NoLastLineFeed", Repeat(kQuad, 50) + "f 1/1 2/2 3/3 4/4" },
        // Lines that only become elements once their carriage returns are dropped, and
        // lines counted as elements that a CR LF or a zero byte leaves too short: the first
        // count is off both ways, so some blocks grow their arrays step by step.
        LayoutCase { "CarriageReturnsAndZeroBytes",
            Repeat(std::string("v\r 1 2 3\nvt\r\r .5\nf\r 1 2 3\nv \r\nv \0 1\nvt 1\r2\n"
                               "\r\r\rv 7 8 9\n",
                       50),
                40) },
        LayoutCase { "LoneCarriageReturns", Repeat("v 1 2 3\rvt 4 5\rf 1 2 3\r\n" + kQuad, 40) },
        LayoutCase { "LinesLongerThan2047",
            Repeat("v 1" + std::string(3000, ' ') + "2 3\n" + "f 1/1 2/2 3/3 "
                    + std::string(2100, '4') + "/1\nvt 9 8\n",
                6) },
        LayoutCase { "EmptyAndShortLines", Repeat("\n\nv\nvt\nf \nv 1\n", 60) }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ThreadedReaderTest, AGeneratedPairReadsAsOneThreadDoes)
{
    ScratchDir dir;
    const std::string sculpt = dir.File("sculpt.obj");
    const std::string uv = dir.File("uv.obj");
    GenOptions package;
    package.package = true;
    for (const bool isPackage : { false, true }) {
        ASSERT_TRUE(GenerateObjPair(
            20000, 3, sculpt.c_str(), uv.c_str(), isPackage ? package : GenOptions {}));
        for (const std::string& path : { sculpt, uv })
            ExpectEveryThreadCountAlike(ReadBytes(path), { 4096u, 1u << 18 });
    }
}

} // namespace

namespace {

TEST(ThreadedReaderTest, AStopAskedDuringTheLastBlockIsHeardByItsRuns)
{
    const std::string bytes = Repeat("v 1 2 3\nvt .5 .25\nf 1/1 2/2 3/3 4/4\n", 400);
    std::atomic<bool> cancel { false };
    CProgressRelay relay(ConversionControl { nullptr, &cancel });
    const CStageMeter meter(relay, ConversionStage::kReadSculpt);
    // The whole text is one block: the stop comes as the second pass reads it.
    size_t at = 0;
    int reads = 0;
    CObjMesh mesh;
    EXPECT_FALSE(LoadObjStream(
        mesh, static_cast<uint32_t>(bytes.size()),
        [&](char* to, uint32_t count) {
            if (++reads == 2)
                cancel = true;
            const size_t n = std::min<size_t>(count, bytes.size() - at);
            std::memcpy(to, bytes.data() + at, n);
            at += n;
            return static_cast<uint32_t>(n);
        },
        [&] { at = 0; }, 1u << 18, ObjLoadParts::kEverything, meter, 4));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(
        mesh.m_vertices.GetCount() + mesh.m_texCoords.GetCount() + mesh.m_faces.GetCount(), 0);
}

} // namespace
