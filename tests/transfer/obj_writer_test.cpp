/*
 * Pins the merged OBJ output byte for byte, then checks how a save treats the file at its target.
 * The writer tests build a mesh by hand, pass it through Written and compare the result with a
 * literal text. The save tests share a one-quad sculpt and a UV source that matches it, and go
 * through SaveMergedObj, which merges first and touches the disk afterwards. A merge that fails
 * raises an exception, while a target that cannot be created makes the save return false.
 */
#include "transfer/merged_save.h"
#include "transfer/obj_writer.h"

#include "transfer/uv_merge.h"

#include "support/fault_support.h"
#include "support/mesh_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

const std::string kGroupLine = std::string("g Karvel ") + VELTRANO_CONTACT_ADDRESS + "\n";

// Each call writes into a scratch folder of its own, so no earlier output can be mistaken for the
// new one.
std::string Written(const CObjMesh& merged)
{
    ScratchDir dir;
    return MergedObjBytes(merged, dir.File("out.obj"));
}

TEST(WriteMergedObjTest, OneQuadInTheFixedLayout)
{
    CObjMesh merged;
    for (const ObjVec3 p :
        { ObjVec3 { 0, 0, 0 }, ObjVec3 { 1, 0, 0 }, ObjVec3 { 1, 1, 0 }, ObjVec3 { 0, 1, 0 } }) {
        merged.m_vertices.Add(p);
        // The third component is nonzero on purpose: the vt lines below carry two numbers, so it
        // must not appear.
        merged.m_texCoords.Add({ p.x, p.y, 0.7f });
    }
    // The numbers are pairs of vertex and UV index, one pair per corner, counted from zero; the
    // file counts from one, so 0, 0 becomes 1/1.
    AddQuad(merged, { 0, 0, 1, 1, 2, 2, 3, 3 });
    // The closing zero byte is added as a string of length one, because a literal would end at it
    // and add nothing.
    const std::string expected = kGroupLine
        + "#Vertex Count 4\n"
          "#Face Count 1\n"
          "v 0.000000 0.000000 0.000000\n"
          "v 1.000000 0.000000 0.000000\n"
          "v 1.000000 1.000000 0.000000\n"
          "v 0.000000 1.000000 0.000000\n"
          "vt 0.000000 0.000000\n"
          "vt 1.000000 0.000000\n"
          "vt 1.000000 1.000000\n"
          "vt 0.000000 1.000000\n"
          "f 1/1 2/2 3/3 4/4\n"
          "\n"
        + std::string(1, '\0');
    EXPECT_TRUE(BytesEqual(expected, Written(merged)));
}

TEST(WriteMergedObjTest, NumbersAndCorners)
{
    const float inf = std::numeric_limits<float>::infinity();
    CObjMesh merged;
    // Negative zero loses its sign, while a tiny negative value that rounds to zero keeps it:
    // 0.000000 against -0.000000.
    merged.m_vertices.Add({ -2.5f, -0.0f, -0.0000001f });
    // Infinities have a spelling of their own, and the largest float shows 17 significant digits
    // followed by zeros.
    merged.m_vertices.Add({ inf, -inf, std::numeric_limits<float>::max() });
    // 1/128 is exactly 0.0078125, a tie at six decimals. It must round away from zero to 0.007813;
    // rounding to even would give 0.007812.
    merged.m_texCoords.Add({ 1.0f / 128, -1.0f / 128, 0 });
    AddQuad(merged, { 0, 0, 1, 0, 0, 0, -1, -1 }); // a triangle: three corners
    AddQuad(merged, { 0, -1, -1, 0, 1, 0, 0, 0 }); // half-missing corners stay
    AddQuad(merged, { -1, -1, -1, -1, -1, -1, -1, -1 }); // nothing but the keyword
    // INT32_MAX plus one wraps to -2147483648, and -2 becomes -1. A corner is dropped only when
    // both its indices are -1; other negative or out-of-range indices are written as they are.
    AddQuad(merged, { INT32_MAX, -2, 0, 0, 0, 0, 0, 0 }); // one-based wraps
    const std::string expected = kGroupLine
        + "#Vertex Count 2\n"
          "#Face Count 4\n"
          "v -2.500000 0.000000 -0.000000\n"
          "v 1.#INF00 -1.#INF00 340282346638528860000000000000000000000.000000\n"
          "vt 0.007813 -0.007813\n"
          "f 1/1 2/1 1/1\n"
          "f 1/0 0/1 2/1 1/1\n"
          "f\n"
          "f -2147483648/-1 1/1 1/1 1/1\n"
          "\n"
        + std::string(1, '\0');
    EXPECT_TRUE(BytesEqual(expected, Written(merged)));
}

TEST(WriteMergedObjTest, EmptyMeshStillHasHeaderAndClosing)
{
    CObjMesh merged;
    EXPECT_TRUE(BytesEqual(
        kGroupLine + "#Vertex Count 0\n#Face Count 0\n\n" + std::string(1, '\0'), Written(merged)));
}

// Past the point where what is written is sent on to the disk ahead of the flush, too.
TEST(WriteMergedObjTest, OutputOfManyBlocks)
{
    CObjMesh merged;
    std::string expected;
    for (int32_t i = 0; i < 400000; ++i) {
        merged.m_vertices.Add({ static_cast<float>(i), 0.5f, -1.0f });
        // Whole numbers up to 399999 are exact in a float, so the integer's digits plus six zeros
        // are the right text. The lines add up to nearly 14 million bytes.
        expected += "v " + std::to_string(i) + ".000000 0.500000 -1.000000\n";
    }
    expected = kGroupLine + "#Vertex Count 400000\n#Face Count 0\n" + expected + "\n"
        + std::string(1, '\0');
    EXPECT_TRUE(BytesEqual(expected, Written(merged)));
}

class SaveMergedObjTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sculpt.m_vertices.Add({ 0, 0, 0 });
        m_sculpt.m_vertices.Add({ 1, 0, 0 });
        m_sculpt.m_vertices.Add({ 1, 1, 0 });
        m_sculpt.m_vertices.Add({ 0, 1, 0 });
        AddQuad(m_sculpt, { 0, 0, 1, 1, 2, 2, 3, 3 });
        for (int i = 0; i < 8; ++i)
            m_uv.m_texCoords.Add({ static_cast<float>(i) * 0.125f, 0, 0 });
        // The same quad, started at its second corner. Vertex 1 carries UV 5 here, so the sculpt's
        // second corner must come out as 2/6, and vertex 0 with UV 4 as 1/5. The source has no
        // positions of its own.
        AddQuad(m_uv, { 1, 5, 2, 6, 3, 7, 0, 4 });
    }

    CObjMesh m_sculpt;
    CObjMesh m_uv;
    ScratchDir m_dir;
};

TEST_F(SaveMergedObjTest, ReplacesAnExistingFileAndLeavesNothingBeside)
{
    const std::string path = m_dir.File("out.obj");
    WriteBytes(path, "old contents that are longer than nothing");
    MergeSummary summary;
    ASSERT_TRUE(SaveMergedObj(m_sculpt, m_uv, path, kFaceMatchTolerance, &summary));
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find("\nf 1/5 2/6 3/7 4/8\n"), std::string::npos) << bytes;
    // Positions are counted from the sculpt and texture coordinates from the UV source; the sculpt
    // has none.
    EXPECT_EQ(summary.positions, 4);
    EXPECT_EQ(summary.texCoords, 8);
    EXPECT_EQ(summary.faces, 1);
    EXPECT_EQ(summary.matchedFaces, 1);
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<std::string> { "out.obj" });
}

// Fails the allocation of the writer's output block while in scope.
class FailOutputBlock {
public:
    FailOutputBlock()
    {
        // Only a request of exactly 1048576 bytes fails, so the merge still gets its memory.
        AfxSetAllocFailureHook([](std::size_t bytes) { return bytes == std::size_t { 1 } << 20; });
    }
    // Clears the hook instead of restoring an earlier one, so two of these must not overlap; a
    // copy would end the fault early in the same way.
    ~FailOutputBlock() { AfxSetAllocFailureHook(nullptr); }
    FailOutputBlock(const FailOutputBlock&) = delete;
    FailOutputBlock& operator=(const FailOutputBlock&) = delete;
};

TEST_F(SaveMergedObjTest, MergeFailureWinsAndTouchesNoFile)
{
    // The merge comes first: whatever else would go wrong, its failure is the one raised.
    const std::string path = m_dir.File("out.obj");
    WriteBytes(path, "keep me");
    AddQuad(m_uv, { 0, 0, 1, 1, 2, 2, -1, -1 }); // a triangle is tested second: still raises
    // The corners are now 3, 2, 3, 0. Had this face still matched, the search would have ended
    // before the triangle, whose missing corner is what raises.
    m_uv.m_faces[0].Vertex(0) = 3; // first UV face no longer matches
    const struct {
        const char* name;
        std::string target;
        bool failOutputBlock;
    } cases[] = {
        { "existing target", path, false },
        { "no memory for the output block", path, true },
        { "target directory missing", m_dir.File("no/such/dir/out.obj"), false },
        { "target is a directory", m_dir.Path(), false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::optional<FailOutputBlock> fail;
        if (row.failOutputBlock)
            fail.emplace();
        // The exception type shows which step came first: an output block requested earlier would
        // raise a memory failure, and a bad target tried earlier would return false.
        EXPECT_THROW(
            SaveMergedObj(m_sculpt, m_uv, row.target, kFaceMatchTolerance), CInvalidArgException);
        // Lifted before the checks, which read files and should not run under the fault.
        fail.reset();
        EXPECT_EQ(ReadBytes(path), "keep me");
        EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<std::string> { "out.obj" });
    }
}

TEST_F(SaveMergedObjTest, TargetsThatCannotBeCreated)
{
    EXPECT_FALSE(
        SaveMergedObj(m_sculpt, m_uv, m_dir.File("no/such/dir/out.obj"), kFaceMatchTolerance));
    EXPECT_FALSE(SaveMergedObj(m_sculpt, m_uv, m_dir.Path(), kFaceMatchTolerance));
#ifndef _WIN32
    // Root ignores permission bits, so the file would not refuse it.
    if (::geteuid() != 0) {
        const std::string held = m_dir.File("readonly.obj");
        WriteBytes(held, "read-only");
        ::chmod(held.c_str(), 0444);
        // Replacing a file by renaming needs write access to the folder only, so the save has to
        // test the target itself to refuse here.
        EXPECT_FALSE(SaveMergedObj(m_sculpt, m_uv, held, kFaceMatchTolerance));
        EXPECT_EQ(ReadBytes(held), "read-only");
    }
#endif
}

} // namespace
