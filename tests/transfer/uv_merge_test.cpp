#include "transfer/uv_merge.h"

#include "framework/chunk_pool.h"
#include "oracle/oracle.h"
#include "support/fault_support.h"
#include "support/lehmer.h"
#include "support/mesh_support.h"
#include "support/test_support.h"
#include "transfer/merged_save.h"
#include "transfer/obj_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

// Zero-based, as the reader stores "f v1/t1 v2/t2 v3/t3 v4/t4" minus one.
ObjQuad Quad(
    int32_t v0, int32_t t0, int32_t v1, int32_t t1, int32_t v2, int32_t t2, int32_t v3, int32_t t3)
{
    return { { v0, t0, v1, t1, v2, t2, v3, t3 } };
}

ObjQuad Triangle(int32_t v0, int32_t t0, int32_t v1, int32_t t1, int32_t v2, int32_t t2)
{
    return Quad(v0, t0, v1, t1, v2, t2, -1, -1);
}

struct MeshData {
    std::vector<ObjVec3> vertices;
    std::vector<ObjVec3> texCoords;
    std::vector<ObjQuad> faces;
};

void Fill(CObjMesh& mesh, const MeshData& data)
{
    for (const ObjVec3& v : data.vertices)
        mesh.m_vertices.Add(v);
    for (const ObjVec3& t : data.texCoords)
        mesh.m_texCoords.Add(t);
    for (const ObjQuad& f : data.faces)
        mesh.m_faces.Add(f);
}

template <class T> std::vector<T> Items(const CArray<T>& array)
{
    return std::vector<T>(array.GetData(), array.GetData() + array.GetCount());
}

// Bitwise, so that NaN positions compare equal to themselves.
template <class T> bool SameItems(const CArray<T>& a, const CArray<T>& b)
{
    return a.GetCount() == b.GetCount()
        && (a.GetCount() == 0
            || std::memcmp(
                   a.GetData(), b.GetData(), sizeof(T) * static_cast<std::size_t>(a.GetCount()))
                == 0);
}

std::string Describe(const ObjQuad& q)
{
    std::string s;
    for (int k = 0; k < 4; ++k)
        s += " " + std::to_string(q.Vertex(k)) + "/" + std::to_string(q.Tex(k));
    return s;
}

std::string Describe(const std::vector<ObjQuad>& faces)
{
    std::string s;
    for (const ObjQuad& q : faces)
        s += "[" + Describe(q) + " ]";
    return s;
}

// What one run of a merge did: raised which failure (or none), matched how many, and the
// merged mesh as it stood afterwards (partly merged when it raised).
enum class Failure { kNone, kInvalidArg, kMemory, kOther };

struct Outcome {
    Failure failure = Failure::kNone;
    int32_t matched = -1;
};

// Runs `run`, which returns how many faces matched, and notes what it raised.
template <class Run> Outcome Capture(Run run)
{
    Outcome outcome;
    try {
        outcome.matched = run();
    } catch (const CInvalidArgException&) {
        outcome.failure = Failure::kInvalidArg;
    } catch (const CMemoryException&) {
        outcome.failure = Failure::kMemory;
    } catch (...) {
        outcome.failure = Failure::kOther;
    }
    return outcome;
}

using MergeFn = int32_t (*)(const CObjMesh&, const CObjMesh&, CObjMesh&, float);

Outcome RunMerge(
    MergeFn merge, const CObjMesh& sculpt, const CObjMesh& uv, CObjMesh& merged, float tolerance)
{
    return Capture([&] { return merge(sculpt, uv, merged, tolerance); });
}

TEST(UvMergeTest, ToleranceIsTheFloatNearestToOneMillionth)
{
    EXPECT_EQ(kFaceMatchTolerance, 1e-6f);
    EXPECT_EQ(std::bit_cast<uint32_t>(kFaceMatchTolerance), 0x358637BDu);
}

// A 3 x 2 strip of two quads, and a few extra vertices used by single cases.
const std::vector<ObjVec3> kStrip = {
    { 0, 0, 0 },
    { 1, 0, 0 },
    { 2, 0, 0 },
    { 0, 1, 0 },
    { 1, 1, 0 },
    { 2, 1, 0 },
};

struct MergeCase {
    const char* name;
    MeshData sculpt;
    MeshData uv;
    bool raises;
    int32_t matched; // when it does not raise
    std::vector<ObjQuad> mergedFaces; // afterwards, also when it raised
};

TEST(UvMergeTest, MergesTheDocumentedExamples)
{
    const std::vector<ObjVec3> uvTex
        = { { 0.1f, 0.2f, 0 }, { 0.3f, 0.4f, 0 }, { 0.5f, 0.6f, 0 }, { 0.7f, 0.8f, 0 },
              { 0.9f, 1.0f, 0 }, { 0.15f, 0.25f, 0 }, { 0.35f, 0.45f, 0 }, { 0.55f, 0.65f, 0 } };
    const std::vector<ObjVec3> sculptTex = { { 1, 1, 0 }, { 2, 2, 0 } };
    // Vertex 6 sits on vertex 0's spot under another index.
    std::vector<ObjVec3> stripWithTwin = kStrip;
    stripWithTwin.push_back(kStrip[0]);

    const ObjQuad left = Quad(0, 0, 1, 1, 4, 2, 3, 3);
    const ObjQuad right = Quad(1, 4, 2, 5, 5, 6, 4, 7);

    const std::vector<MergeCase> cases = {
        { "same mesh twice", { kStrip, uvTex, { left, right } }, { kStrip, uvTex, { left, right } },
            false, 2, { left, right } },
        { "rotated face: f 1/1 2/2 3/3 4/4 against f 2/6 3/7 4/8 1/5",
            { kStrip, sculptTex, { Quad(0, 0, 1, 1, 2, 2, 3, 3) } },
            { kStrip, uvTex, { Quad(1, 5, 2, 6, 3, 7, 0, 4) } }, false, 1,
            { Quad(0, 4, 1, 5, 2, 6, 3, 7) } },
        { "reversed face order keeps the sculpt order",
            { kStrip, sculptTex, { Quad(0, 0, 1, 0, 4, 0, 3, 0), Quad(1, 1, 2, 1, 5, 1, 4, 1) } },
            { kStrip, uvTex, { Quad(2, 6, 5, 7, 4, 4, 1, 5), Quad(4, 2, 3, 3, 0, 0, 1, 1) } },
            false, 2, { Quad(0, 0, 1, 1, 4, 2, 3, 3), Quad(1, 5, 2, 6, 5, 7, 4, 4) } },
        { "unmatched face keeps its own texture indices",
            { kStrip, sculptTex, { Quad(0, 0, 1, 0, 4, 0, 3, 0), Quad(1, 1, 2, 1, 5, 1, 4, 1) } },
            { kStrip, uvTex, { Quad(1, 7, 4, 6, 3, 5, 0, 4) } }, false, 1,
            { Quad(0, 4, 1, 7, 4, 6, 3, 5), Quad(1, 1, 2, 1, 5, 1, 4, 1) } },
        { "corner on a twin vertex coincides but keeps its own texture index",
            { stripWithTwin, sculptTex, { Quad(6, 1, 1, 1, 4, 1, 3, 1) } },
            { stripWithTwin, uvTex, { Quad(0, 4, 1, 5, 4, 6, 3, 7) } }, false, 1,
            { Quad(6, 1, 1, 5, 4, 6, 3, 7) } },
        { "repeated vertex index: every sculpt corner on it takes the first one's texture",
            { kStrip, sculptTex, { Quad(0, 0, 1, 0, 4, 0, 4, 0) } },
            { kStrip, uvTex, { Quad(4, 2, 4, 3, 0, 0, 1, 1) } }, false, 1,
            { Quad(0, 0, 1, 1, 4, 2, 4, 2) } },
        { "a UV-source triangle raises when tested", { kStrip, sculptTex, { left, right } },
            { kStrip, uvTex, { Triangle(0, 0, 1, 1, 4, 2) } }, true, 0, { left, right } },
        { "a UV-source triangle after the partner is never tested",
            { kStrip, sculptTex, { Quad(0, 1, 1, 1, 4, 1, 3, 1) } },
            { kStrip, uvTex, { Quad(3, 3, 0, 0, 1, 1, 4, 2), Triangle(0, 0, 1, 1, 4, 2) } }, false,
            1, { left } },
        { "a sculpt triangle raises once its three corners found partners, after earlier "
          "faces were merged",
            { kStrip, sculptTex, { Quad(0, 1, 1, 1, 4, 1, 3, 1), Triangle(1, 1, 2, 1, 5, 1) } },
            { kStrip, uvTex, { right, left } }, true, 0, { left, Triangle(1, 1, 2, 1, 5, 1) } },
        { "a sculpt triangle with no partner for its corners raises nothing",
            { kStrip, sculptTex, { Triangle(0, 1, 2, 1, 5, 1) } },
            { kStrip, uvTex, { Quad(4, 0, 3, 0, 0, 0, 1, 0) } }, false, 0,
            { Triangle(0, 1, 2, 1, 5, 1) } },
        { "a sculpt corner 0 out of range raises on the first test",
            { kStrip, sculptTex, { left, Quad(6, 0, 1, 0, 4, 0, 3, 0) } },
            { kStrip, uvTex, { right, left } }, true, 0, { left, Quad(6, 0, 1, 0, 4, 0, 3, 0) } },
        { "a UV-source index beyond the sculpt positions raises", { kStrip, sculptTex, { left } },
            { stripWithTwin, uvTex, { Quad(6, 0, 1, 0, 4, 0, 3, 0), left } }, true, 0, { left } },
        { "empty UV-source face list: nothing is tested, not even bad sculpt indices",
            { kStrip, sculptTex, { left, Triangle(-7, 0, 9, 1, 1, 1) } }, { kStrip, uvTex, {} },
            false, 0, { left, Triangle(-7, 0, 9, 1, 1, 1) } },
    };

    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjMesh sculpt;
        CObjMesh uv;
        Fill(sculpt, c.sculpt);
        Fill(uv, c.uv);
        for (MergeFn merge : { &MergeUVs, &MergeUVsLiteral }) {
            SCOPED_TRACE(merge == &MergeUVs ? "indexed" : "literal");
            CObjMesh merged;
            const Outcome outcome = RunMerge(merge, sculpt, uv, merged, kFaceMatchTolerance);
            EXPECT_EQ(outcome.failure, c.raises ? Failure::kInvalidArg : Failure::kNone);
            if (!c.raises) {
                EXPECT_EQ(outcome.matched, c.matched);
            }
            EXPECT_EQ(Describe(Items(merged.m_faces)), Describe(c.mergedFaces));
            EXPECT_TRUE(SameItems(merged.m_vertices, sculpt.m_vertices));
            EXPECT_TRUE(SameItems(merged.m_texCoords, uv.m_texCoords));
        }
    }
}

// One quad (vertices 0..3) and a UV-source quad that swaps vertex 0 for vertex 4, placed
// at `moved` while vertex 0 is at `base`: they coincide exactly when those two do.
TEST(UvMergeTest, PositionsCoincideOnlyStrictlyWithinTheTolerance)
{
    const float tol = kFaceMatchTolerance;
    const float below = std::nextafter(tol, 0.0f);
    const float above = std::nextafter(tol, 1.0f);
    const float oneUlp = std::nextafter(1.0f, 2.0f) - 1.0f;
    struct Row {
        const char* name;
        ObjVec3 base;
        ObjVec3 moved;
        bool coincide;
    };
    const Row rows[] = {
        { "one float step inside", { 0, 0, 0 }, { below, 0, 0 }, true },
        { "exactly the tolerance", { 0, 0, 0 }, { 0, tol, 0 }, false },
        { "one float step outside", { 0, 0, 0 }, { 0, 0, above }, false },
        { "straddling zero", { -0.4f * tol, 0, 0 }, { 0.4f * tol, 0, 0 }, true },
        { "straddling a power of two", { 0x1p-14f - 4e-7f, 0, 0 }, { 0x1p-14f + 4e-7f, 0, 0 },
            true },
        { "8 steps at 1.0 (9.5e-7)", { 1, 1, 1 }, { 1 + 8 * oneUlp, 1, 1 }, true },
        { "9 steps at 1.0 (1.07e-6)", { 1, 1, 1 }, { 1, 1 + 9 * oneUlp, 1 }, false },
        { "diagonal just inside", { 0, 0, 0 }, { 5.7e-7f, 5.7e-7f, 5.7e-7f }, true },
        { "diagonal just outside", { 0, 0, 0 }, { 5.8e-7f, 5.8e-7f, 5.8e-7f }, false },
        { "equal huge positions", { kMax, -kMax, 1e30f }, { kMax, -kMax, 1e30f }, true },
        { "neighbouring huge floats", { kMax, 0, 0 }, { std::nextafter(kMax, 0.0f), 0, 0 }, false },
        { "equal infinities", { kInf, 0, 0 }, { kInf, 0, 0 }, false },
        { "equal NaN", { 0, kNaN, 0 }, { 0, kNaN, 0 }, false },
        { "negative zero", { -0.0f, 0, 0 }, { 0.0f, -0.0f, 0 }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CObjMesh sculpt;
        CObjMesh uv;
        Fill(sculpt,
            { { row.base, { 3, 0, 0 }, { 3, 3, 0 }, { 0, 3, 0 }, row.moved }, {},
                { Quad(0, 0, 1, 0, 2, 0, 3, 0) } });
        Fill(uv, { {}, {}, { Quad(1, 1, 2, 2, 3, 3, 4, 4) } });
        CObjMesh merged;
        EXPECT_EQ(MergeUVs(sculpt, uv, merged, tol), row.coincide ? 1 : 0);
        EXPECT_EQ(
            FacesCoincide(sculpt.m_faces[0], uv.m_faces[0], sculpt.m_vertices, tol), row.coincide);
    }
}

// Twins straddling a cell boundary (cells are powers of two in size, so 0 and 1 are
// boundaries on every axis), among enough other vertices that few of them share a bucket
// by chance: the one just across must still be found, the one just too far must not.
TEST(UvMergeTest, TwinsAcrossACellBoundaryAmongManyVertices)
{
    MeshData sculptData;
    for (int32_t i = 0; i < 4000; ++i)
        sculptData.vertices.push_back({ 0.1f + 1e-3f * static_cast<float>(i), 0.3f, 0.7f });
    MeshData uvData;
    int32_t filler = 0;
    int32_t expected = 0;
    for (const float spot : { 0.0f, 1.0f, -1.0f }) {
        for (int axis = 0; axis < 3; ++axis) {
            for (const float half : { 0.3f, 0.6f }) {
                // Each pair far from the others on the remaining axes.
                const float elsewhere = 2.5f + 0.25f * static_cast<float>(filler);
                ObjVec3 near = { elsewhere, elsewhere, elsewhere };
                ObjVec3 across = near;
                (&near.x)[axis] = spot - half * kFaceMatchTolerance;
                (&across.x)[axis] = spot + half * kFaceMatchTolerance;
                const auto v = static_cast<int32_t>(sculptData.vertices.size());
                sculptData.vertices.push_back(near);
                sculptData.vertices.push_back(across);
                sculptData.faces.push_back(Quad(v, 0, filler, 0, filler + 1, 0, filler + 2, 0));
                uvData.faces.push_back(Quad(filler + 1, 1, filler + 2, 2, v + 1, 3, filler, 4));
                filler += 3;
                expected += half < 0.5f ? 1 : 0;
            }
        }
    }
    uvData.texCoords.push_back({ 0.5f, 0.5f, 0 });
    CObjMesh sculpt;
    CObjMesh uv;
    Fill(sculpt, sculptData);
    Fill(uv, uvData);
    CObjMesh literal;
    CObjMesh indexed;
    ASSERT_EQ(MergeUVsLiteral(sculpt, uv, literal, kFaceMatchTolerance), expected);
    ASSERT_EQ(MergeUVs(sculpt, uv, indexed, kFaceMatchTolerance), expected);
    EXPECT_EQ(Describe(Items(indexed.m_faces)), Describe(Items(literal.m_faces)));
}

// Coordinates that stress the comparisons: clustered near a few spots (zero, cell-like
// powers of two, 1.0), huge and non-finite values.
float RandomCoordinate(Lehmer& rng)
{
    static const float spots[] = { 0.0f, 1.0f, -1.0f, 0x1p-14f, -0x1p-13f, 0x1p-20f, 0.5f, 1e30f,
        -1e30f, kMax, -kMax, kInf, -kInf, kNaN };
    const int32_t pick = rng.Below(100);
    if (pick < 55)
        return spots[rng.Below(7)];
    if (pick < 62)
        return spots[7 + rng.Below(7)];
    return static_cast<float>(rng.Below(2001) - 1000) * 1e-3f;
}

// A copy of p nudged on some axes by amounts around the tolerance: one float step either
// side of it, a fraction of it, or a few float steps.
ObjVec3 Nudged(Lehmer& rng, ObjVec3 p, float tolerance)
{
    float* axes[3] = { &p.x, &p.y, &p.z };
    const int moves = rng.Below(3);
    for (int n = 0; n < moves; ++n) {
        float& c = *axes[rng.Below(3)];
        const float sign = rng.Chance(50) ? 1.0f : -1.0f;
        switch (rng.Below(6)) {
        case 0:
            c += sign * std::nextafter(tolerance, 0.0f);
            break;
        case 1:
            c += sign * tolerance;
            break;
        case 2:
            c += sign * std::nextafter(tolerance, kInf);
            break;
        case 3:
            c += sign * 0.4f * tolerance;
            break;
        case 4:
            c = std::nextafter(c, sign * kInf);
            break;
        default:
            c = std::nextafter(std::nextafter(c, -sign * kInf), -sign * kInf);
            break;
        }
    }
    return p;
}

int32_t RandomVertexIndex(Lehmer& rng, int32_t vertexCount, int32_t badPercent)
{
    if (vertexCount > 0 && !rng.Chance(badPercent))
        return rng.Below(vertexCount);
    static const int32_t bad[] = { -1, -2, 0, 1, std::numeric_limits<int32_t>::max(),
        std::numeric_limits<int32_t>::min() };
    const int32_t pick = rng.Below(6);
    // vertexCount itself and just beyond it are the interesting out-of-range indices.
    return pick == 2 || pick == 3 ? vertexCount + bad[pick] : bad[pick];
}

ObjQuad RandomFace(Lehmer& rng, int32_t vertexCount, int32_t badPercent)
{
    ObjQuad q;
    for (int k = 0; k < 4; ++k) {
        q.Vertex(k) = rng.Chance(25) && k > 0 ? q.Vertex(rng.Below(k))
                                              : RandomVertexIndex(rng, vertexCount, badPercent);
        q.Tex(k) = rng.Below(12) - 1;
    }
    if (rng.Chance(badPercent))
        q.Vertex(3) = q.Tex(3) = -1;
    return q;
}

// A UV-source face built from a sculpt face: rotated or shuffled corners, some corners
// moved to a twin vertex on (or near) the same spot, new texture indices.
ObjQuad DerivedFace(Lehmer& rng, const ObjQuad& from, const std::vector<int32_t>& twinOf)
{
    ObjQuad q;
    const int shift = rng.Below(4);
    int order[4] = { shift, (shift + 1) % 4, (shift + 2) % 4, (shift + 3) % 4 };
    if (rng.Chance(30))
        std::swap(order[rng.Below(4)], order[rng.Below(4)]);
    for (int k = 0; k < 4; ++k) {
        int32_t v = from.Vertex(order[k]);
        if (v >= 0 && v < static_cast<int32_t>(twinOf.size())
            && twinOf[static_cast<std::size_t>(v)] >= 0 && rng.Chance(30))
            v = twinOf[static_cast<std::size_t>(v)];
        q.Vertex(k) = v;
        q.Tex(k) = rng.Below(20);
    }
    return q;
}

float RandomTolerance(Lehmer& rng)
{
    static const float unusual[] = { 0.0f, -1.0f, kNaN, kInf, 1e-3f, 0.75f, 3e30f, kMax,
        std::numeric_limits<float>::denorm_min() };
    return rng.Chance(85) ? kFaceMatchTolerance : unusual[rng.Below(9)];
}

// How a nasty pair's positions lie. Scattered: a few positions, some of them twins or
// near-twins. Pole: the same, with most sculpt faces written from one vertex. Spots: many
// vertices on a few spots, exactly or within a float step or two of the tolerance (cliques
// and chains of near positions), so that every corner has long candidate lists. Loose: the
// scattered layout with unused vertices on one spot, maybe a used one's. Lattice: a small
// regular grid spaced around the tolerance or a grid cell.
enum class Layout { kScattered, kPole, kSpots, kLoose, kLattice, kCount };

const char* LayoutName(Layout layout)
{
    static const char* const names[] = { "scattered", "pole", "spots", "loose", "lattice" };
    return names[static_cast<int>(layout)];
}

// A sculpt mesh, a UV source and a tolerance that stress the matching: positions laid out
// as above, faces with repeated and out-of-range indices, UV-source faces derived from
// sculpt faces, unusual tolerances.
struct NastyPair {
    CObjMesh sculpt;
    CObjMesh uv;
    float tolerance = 0;
    Layout layout = Layout::kScattered;
};

// Positions of the scattered layout: fresh ones, exact twins of earlier ones under another
// index, and near-twins a float step either side of the tolerance.
void ScatteredPositions(Lehmer& rng, float nudge, MeshData& data, std::vector<int32_t>& twinOf)
{
    const int32_t vertexCount = rng.Chance(3) ? 0 : 1 + rng.Below(14);
    for (int32_t v = 0; v < vertexCount; ++v) {
        int32_t twin = -1;
        ObjVec3 p = { RandomCoordinate(rng), RandomCoordinate(rng), RandomCoordinate(rng) };
        if (v > 0 && rng.Chance(45)) {
            twin = rng.Below(v);
            p = data.vertices[static_cast<std::size_t>(twin)];
            if (rng.Chance(60))
                p = Nudged(rng, p, nudge);
        }
        data.vertices.push_back(p);
        twinOf.push_back(-1);
        if (twin >= 0) {
            twinOf[static_cast<std::size_t>(twin)] = v;
            twinOf.back() = twin;
        }
    }
}

void SpotPositions(Lehmer& rng, float nudge, MeshData& data, std::vector<int32_t>& twinOf)
{
    const int32_t spotCount = 1 + rng.Below(8);
    std::vector<ObjVec3> spots;
    for (int32_t s = 0; s < spotCount; ++s)
        spots.push_back({ RandomCoordinate(rng), RandomCoordinate(rng), RandomCoordinate(rng) });
    std::vector<std::vector<int32_t>> onSpot(static_cast<std::size_t>(spotCount));
    const int32_t nudgePercent = rng.Chance(65) ? 0 : 10 + rng.Below(40);
    const int32_t vertexCount = 4 + rng.Below(40);
    for (int32_t v = 0; v < vertexCount; ++v) {
        const auto s = static_cast<std::size_t>(rng.Below(spotCount));
        data.vertices.push_back(rng.Chance(nudgePercent) ? Nudged(rng, spots[s], nudge) : spots[s]);
        twinOf.push_back(onSpot[s].empty() ? -1
                                           : onSpot[s][static_cast<std::size_t>(
                                               rng.Below(static_cast<int32_t>(onSpot[s].size())))]);
        onSpot[s].push_back(v);
    }
}

void LatticePositions(Lehmer& rng, float tolerance, MeshData& data, std::vector<int32_t>& twinOf)
{
    // Spacings just inside and at the tolerance make chains of near positions; powers of
    // two put the points on the grid's cell boundaries.
    const float spacings[]
        = { 0.6f * tolerance, tolerance, 1.5f * tolerance, 0x1p-12f, 0x1p-10f, 1.0f };
    const float spacing = spacings[rng.Below(6)];
    const float base[] = { 0.0f, 1.0f, -1.0f, 0x1p-12f };
    const float origin = base[rng.Below(4)];
    const int32_t nx = 1 + rng.Below(5);
    const int32_t ny = 1 + rng.Below(4);
    const int32_t nz = 1 + rng.Below(3);
    for (int32_t z = 0; z < nz; ++z) {
        for (int32_t y = 0; y < ny; ++y) {
            for (int32_t x = 0; x < nx; ++x) {
                data.vertices.push_back({ origin + static_cast<float>(x) * spacing,
                    origin + static_cast<float>(y) * spacing,
                    origin + static_cast<float>(z) * spacing });
                // The neighbour along x stands in for a twin: near it when the spacing is.
                twinOf.push_back(x > 0 ? static_cast<int32_t>(data.vertices.size()) - 2 : -1);
            }
        }
    }
}

void MakeNastyPair(Lehmer& rng, NastyPair& pair)
{
    pair.tolerance = RandomTolerance(rng);
    pair.layout
        = static_cast<Layout>(rng.Chance(50) ? 0 : rng.Below(static_cast<int32_t>(Layout::kCount)));
    const float nudge = std::isfinite(pair.tolerance) && pair.tolerance > 0 ? pair.tolerance
                                                                            : kFaceMatchTolerance;

    MeshData sculptData;
    std::vector<int32_t> twinOf;
    switch (pair.layout) {
    case Layout::kSpots:
        SpotPositions(rng, nudge, sculptData, twinOf);
        break;
    case Layout::kLattice:
        LatticePositions(rng, nudge, sculptData, twinOf);
        break;
    default:
        ScatteredPositions(rng, nudge, sculptData, twinOf);
        break;
    }
    const auto vertexCount = static_cast<int32_t>(sculptData.vertices.size());
    // The layouts with long candidate lists get more faces, so that the lists grow long.
    const bool many = pair.layout == Layout::kSpots || pair.layout == Layout::kPole
        || pair.layout == Layout::kLattice;

    const int32_t badPercent = rng.Chance(50) ? 0 : 2 + rng.Below(12);
    const int32_t sculptFaceCount = rng.Chance(3) ? 0 : 1 + rng.Below(many ? 30 : 10);
    const int32_t pole = vertexCount > 0 ? rng.Below(vertexCount) : -1;
    for (int32_t i = 0; i < sculptFaceCount; ++i) {
        ObjQuad q = RandomFace(rng, vertexCount, badPercent);
        if (pair.layout == Layout::kPole && pole >= 0 && rng.Chance(80))
            q.Vertex(0) = pole;
        sculptData.faces.push_back(q);
    }
    for (int32_t t = rng.Below(4); t > 0; --t)
        sculptData.texCoords.push_back({ static_cast<float>(t), 0.5f, 0 });
    // Loose vertices come after every face was made: no face uses them, though some
    // out-of-range indices now name them.
    if (pair.layout == Layout::kLoose) {
        const ObjVec3 spot = vertexCount > 0 && rng.Chance(50)
            ? sculptData.vertices[static_cast<std::size_t>(rng.Below(vertexCount))]
            : ObjVec3 { 0, 0, 0 };
        for (int32_t n = 1 + rng.Below(20); n > 0; --n)
            sculptData.vertices.push_back(spot);
    }

    MeshData uvData;
    const int32_t uvFaceCount = rng.Chance(3)
        ? 0
        : 1 + rng.Below(pair.layout == Layout::kSpots ? 200 : (many ? 120 : 12));
    // Fewer derived faces leave more sculpt faces whose partner comes late or never.
    const int32_t derivedPercent = many ? 10 + rng.Below(70) : 70;
    for (int32_t j = 0; j < uvFaceCount; ++j) {
        if (sculptFaceCount > 0 && rng.Chance(derivedPercent)) {
            const ObjQuad& from
                = sculptData.faces[static_cast<std::size_t>(rng.Below(sculptFaceCount))];
            uvData.faces.push_back(DerivedFace(rng, from, twinOf));
        } else {
            ObjQuad q = RandomFace(rng, vertexCount, badPercent);
            if (pair.layout == Layout::kPole && pole >= 0 && rng.Chance(50))
                q.Vertex(rng.Below(4)) = pole;
            uvData.faces.push_back(q);
        }
    }
    // A UV-source triangle late in the list: searches that find nothing before it raise.
    if (many && uvFaceCount > 0 && rng.Chance(30))
        uvData.faces[static_cast<std::size_t>(uvFaceCount - 1 - rng.Below(1 + uvFaceCount / 8))]
            .Vertex(3)
            = -1;
    // The UV source's own positions are never consulted; give it some that differ.
    uvData.vertices.push_back({ 7, 7, 7 });
    for (int32_t t = rng.Below(6); t > 0; --t)
        uvData.texCoords.push_back({ 0.25f * static_cast<float>(t), 0.75f, 0 });

    Fill(pair.sculpt, sculptData);
    Fill(pair.uv, uvData);
}

// SaveMergedObj copies texture indices on a path of its own, so it is held to the
// reference too: the literal loop's merged mesh as WriteMergedObj writes it, or, where
// the loop raises, the same failure with no file written.
void ExpectSaveEqualsReference(
    const NastyPair& pair, const CObjMesh& reference, const Outcome& literal, const ScratchDir& dir)
{
    const std::string path = dir.File("saved.obj");
    MergeSummary summary;
    bool written = false;
    const Outcome saved = Capture([&] {
        written = SaveMergedObj(pair.sculpt, pair.uv, path, pair.tolerance, &summary);
        return summary.matchedFaces;
    });
    ASSERT_EQ(saved.failure, literal.failure);
    if (literal.failure != Failure::kNone) {
        EXPECT_EQ(DirEntries(dir.Path()), std::vector<std::string> {});
        return;
    }
    ASSERT_TRUE(written);
    EXPECT_EQ(saved.matched, literal.matched);
    EXPECT_TRUE(BytesEqual(MergedObjBytes(reference, dir.File("reference.obj")), ReadBytes(path)));
    AfxRemoveFile(path);
    AfxRemoveFile(dir.File("reference.obj"));
}

TEST(UvMergeTest, IndexedMatchingEqualsTheLiteralLoopOnNastyMeshes)
{
    // Every save syncs its file to disk, which costs milliseconds; one pair in this many
    // goes through the save as well.
    constexpr int kSaveEvery = 100;
    const ScratchDir dir;
    Lehmer rng(20240611);
    constexpr auto kLayouts = static_cast<std::size_t>(Layout::kCount);
    int32_t raisedAfterMerging[kLayouts] = {};
    int32_t completedWithMatches[kLayouts] = {};
    int32_t completedWithMisses[kLayouts] = {};
    int32_t savedWithMatches = 0;
    int32_t savedRaising = 0;
    for (int iteration = 0; iteration < 40000; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        NastyPair pair;
        MakeNastyPair(rng, pair);
        SCOPED_TRACE(LayoutName(pair.layout));
        const auto layout = static_cast<std::size_t>(pair.layout);
        const CObjMesh& sculpt = pair.sculpt;
        CObjMesh expected;
        CObjMesh actual;
        const Outcome literal
            = RunMerge(&MergeUVsLiteral, sculpt, pair.uv, expected, pair.tolerance);
        const Outcome indexed = RunMerge(&MergeUVs, sculpt, pair.uv, actual, pair.tolerance);

        ASSERT_EQ(indexed.failure, literal.failure);
        ASSERT_EQ(indexed.matched, literal.matched);
        ASSERT_EQ(Describe(Items(actual.m_faces)), Describe(Items(expected.m_faces)));
        ASSERT_TRUE(SameItems(actual.m_faces, expected.m_faces));
        ASSERT_TRUE(SameItems(actual.m_vertices, expected.m_vertices));
        ASSERT_TRUE(SameItems(actual.m_texCoords, expected.m_texCoords));

        if (iteration % kSaveEvery == 0) {
            ExpectSaveEqualsReference(pair, expected, literal, dir);
            savedWithMatches += literal.failure == Failure::kNone && literal.matched > 0 ? 1 : 0;
            savedRaising += literal.failure != Failure::kNone ? 1 : 0;
        }

        const int32_t sculptFaceCount = sculpt.m_faces.GetCount();
        if (literal.failure != Failure::kNone) {
            bool merged = false;
            for (int32_t i = 0; i < sculptFaceCount; ++i)
                merged = merged
                    || std::memcmp(&expected.m_faces[i], &sculpt.m_faces[i], sizeof(ObjQuad)) != 0;
            raisedAfterMerging[layout] += merged ? 1 : 0;
        } else if (literal.matched > 0) {
            ++completedWithMatches[layout];
        } else if (sculptFaceCount > 0 && pair.uv.m_faces.GetCount() > 0) {
            ++completedWithMisses[layout];
        }
    }
    // The generator must reach every kind of outcome in every layout, or the comparison
    // proves little.
    for (std::size_t layout = 0; layout < kLayouts; ++layout) {
        SCOPED_TRACE(LayoutName(static_cast<Layout>(layout)));
        EXPECT_GT(raisedAfterMerging[layout], 50);
        EXPECT_GT(completedWithMatches[layout], 200);
        EXPECT_GT(completedWithMisses[layout], 20);
    }
    EXPECT_GT(savedWithMatches, 100);
    EXPECT_GT(savedRaising, 50);
}

// The UV source of a sculpt: its faces shuffled, each started at another corner and given
// texture indices of its own.
std::vector<ObjQuad> Reshuffled(Lehmer& rng, std::vector<ObjQuad> faces)
{
    for (std::size_t n = faces.size(); n > 1; --n)
        std::swap(
            faces[n - 1], faces[static_cast<std::size_t>(rng.Below(static_cast<int32_t>(n)))]);
    for (ObjQuad& q : faces) {
        const int shift = rng.Below(4);
        ObjQuad turned = q;
        for (int k = 0; k < 4; ++k) {
            turned.Vertex(k) = q.Vertex((k + shift) % 4);
            turned.Tex(k) = rng.Below(50);
        }
        q = turned;
    }
    return faces;
}

// A width x height grid of quads on the given positions (one per grid point, row by row).
std::vector<ObjQuad> GridFaces(int32_t width, int32_t height)
{
    std::vector<ObjQuad> faces;
    for (int32_t b = 0; b < height; ++b) {
        for (int32_t a = 0; a < width; ++a) {
            const int32_t v = b * (width + 1) + a;
            faces.push_back(Quad(v, 0, v + 1, 0, v + width + 2, 0, v + width + 1, 0));
        }
    }
    return faces;
}

struct PairData {
    MeshData sculpt;
    MeshData uv;
};

PairData Grid(Lehmer& rng, int32_t width, int32_t height, auto&& position)
{
    PairData pair;
    for (int32_t j = 0; j <= height; ++j) {
        for (int32_t i = 0; i <= width; ++i)
            pair.sculpt.vertices.push_back(position(i, j));
    }
    pair.sculpt.faces = GridFaces(width, height);
    pair.uv.faces = Reshuffled(rng, pair.sculpt.faces);
    return pair;
}

// Faces around four poles (vertices 0 to 3), none holding all four: each holds one to three
// of them and filler vertices of its own. Every pole has hundreds of faces.
std::vector<ObjQuad> FacesAroundFourPoles(int32_t count, int32_t firstFiller)
{
    std::vector<ObjQuad> faces;
    for (int32_t j = 0; j < count; ++j) {
        int32_t corners[4];
        const int32_t skip = j % 4;
        const int32_t poles = 1 + j % 3;
        int n = 0;
        for (int32_t p = 0; p < 4 && n < poles; ++p) {
            if (p != skip)
                corners[n++] = p;
        }
        for (int32_t filler = firstFiller + 3 * j; n < 4; ++filler)
            corners[n++] = filler;
        faces.push_back(Quad(corners[0], 1, corners[1], 2, corners[2], 3, corners[3], 4));
    }
    return faces;
}

PairData FourPoles(int32_t sculptFaces, int32_t uvFaces)
{
    PairData pair;
    const int32_t fillers = 3 * uvFaces + 8;
    for (int32_t v = 0; v < 4 + fillers; ++v)
        pair.sculpt.vertices.push_back({ static_cast<float>(v), 0.5f, 0 });
    for (int32_t i = 0; i < sculptFaces; ++i) {
        const int32_t r = i % 4;
        pair.sculpt.faces.push_back(Quad(r, 0, (r + 1) % 4, 0, (r + 2) % 4, 0, (r + 3) % 4, 0));
    }
    pair.uv.faces = FacesAroundFourPoles(uvFaces, 4);
    return pair;
}

// The worst cases of the candidate search at a size where they would show, each held to
// the literal loop through MergeUVs and through the save.
TEST(UvMergeTest, WorstCaseLayoutsEqualTheLiteralLoop)
{
    const float tol = kFaceMatchTolerance;
    struct Row {
        const char* name;
        PairData (*make)(Lehmer& rng);
    };
    const Row rows[] = {
        { "pole: quads around one vertex, each written from it",
            [](Lehmer& rng) {
                PairData pair;
                constexpr int32_t kQuads = 3000;
                pair.sculpt.vertices.push_back({ 0, 0, 1 });
                for (int32_t k = 0; k < 2 * kQuads; ++k) {
                    pair.sculpt.vertices.push_back(
                        { 0.01f * static_cast<float>(k), 0.5f * static_cast<float>(k % 2), 0 });
                }
                for (int32_t a = 0; a < kQuads; ++a) {
                    pair.sculpt.faces.push_back(
                        Quad(0, 0, 1 + 2 * a, 0, 2 + 2 * a, 0, 1 + (2 * a + 2) % (2 * kQuads), 0));
                }
                pair.uv.faces = Reshuffled(rng, pair.sculpt.faces);
                return pair;
            } },
        { "every vertex on one spot",
            [](Lehmer& rng) {
                return Grid(rng, 50, 40, [](int32_t, int32_t) {
                    return ObjVec3 { 0.25f, 0.5f, 0.75f };
                });
            } },
        { "loose vertices on a used vertex's spot",
            [](Lehmer& rng) {
                PairData pair = Grid(rng, 50, 30, [](int32_t i, int32_t j) {
                    return ObjVec3 { 0.01f * static_cast<float>(i), 0.01f * static_cast<float>(j),
                        0 };
                });
                for (int32_t n = 0; n < 500; ++n)
                    pair.sculpt.vertices.push_back(pair.sculpt.vertices[0]);
                return pair;
            } },
        { "lattice on the grid's cell boundaries, every z the same",
            [](Lehmer& rng) {
                return Grid(rng, 50, 30, [](int32_t i, int32_t j) {
                    return ObjVec3 { 0x1p-12f * static_cast<float>(i),
                        0x1p-12f * static_cast<float>(j), 1 };
                });
            } },
        { "lattice spaced just inside the tolerance: chains of near positions",
            [](Lehmer& rng) {
                return Grid(rng, 40, 30, [](int32_t i, int32_t j) {
                    return ObjVec3 { 0.6e-6f * static_cast<float>(i),
                        0.6e-6f * static_cast<float>(j), 0 };
                });
            } },
        { "a model beside vertices at both ends of the float range, some of them twins",
            [](Lehmer& rng) {
                PairData pair = Grid(rng, 30, 20, [](int32_t i, int32_t j) {
                    return ObjVec3 { 0.01f * static_cast<float>(i), 0.01f * static_cast<float>(j),
                        0 };
                });
                const auto first = static_cast<int32_t>(pair.sculpt.vertices.size());
                const float ends[] = { kMax, -kMax, std::nextafter(kMax, 0.0f), kInf, kNaN };
                for (const float x : ends) {
                    for (const float y : { kMax, -kMax }) {
                        pair.sculpt.vertices.push_back({ x, y, -x });
                        pair.sculpt.vertices.push_back({ x, y, -x });
                    }
                }
                std::vector<ObjQuad> faces;
                const auto count = static_cast<int32_t>(pair.sculpt.vertices.size()) - first;
                for (int32_t f = 0; f < 40; ++f) {
                    faces.push_back(Quad(first + rng.Below(count), 0, first + rng.Below(count), 0,
                        first + rng.Below(count), 0, rng.Below(first), 0));
                }
                for (const ObjQuad& q : faces)
                    pair.sculpt.faces.push_back(q);
                for (const ObjQuad& q : Reshuffled(rng, faces))
                    pair.uv.faces.push_back(q);
                return pair;
            } },
        { "four poles, only the last UV face holds all four",
            [](Lehmer&) {
                PairData pair = FourPoles(4200, 400);
                pair.uv.faces.push_back(Quad(2, 5, 3, 6, 0, 7, 1, 8));
                return pair;
            } },
        { "four poles, a sculpt triangle raises at the first face holding three",
            [](Lehmer&) {
                PairData pair = FourPoles(4200, 400);
                pair.uv.faces[350] = Quad(2, 5, 1, 6, 0, 7, 4, 8);
                pair.uv.faces.push_back(Quad(2, 5, 3, 6, 0, 7, 1, 8));
                pair.sculpt.faces[4150] = Triangle(0, 0, 1, 0, 2, 0);
                return pair;
            } },
        { "four poles, nothing holds all four before a UV triangle",
            [](Lehmer&) {
                PairData pair = FourPoles(4200, 400);
                pair.uv.faces.push_back(Triangle(2, 5, 3, 6, 0, 7));
                pair.uv.faces.push_back(Quad(2, 5, 3, 6, 0, 7, 1, 8));
                return pair;
            } },
    };
    const ScratchDir dir;
    Lehmer rng(7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PairData data = row.make(rng);
        NastyPair pair;
        pair.tolerance = tol;
        Fill(pair.sculpt, data.sculpt);
        Fill(pair.uv, data.uv);
        pair.uv.m_texCoords.Add({ 0.5f, 0.5f, 0 });
        CObjMesh expected;
        CObjMesh actual;
        const Outcome literal = RunMerge(&MergeUVsLiteral, pair.sculpt, pair.uv, expected, tol);
        const Outcome indexed = RunMerge(&MergeUVs, pair.sculpt, pair.uv, actual, tol);
        ASSERT_EQ(indexed.failure, literal.failure);
        ASSERT_EQ(indexed.matched, literal.matched);
        ASSERT_TRUE(SameItems(actual.m_faces, expected.m_faces));
        ExpectSaveEqualsReference(pair, expected, literal, dir);
    }
}

// The matching on a pool holds to the matching on one thread: the same partners, the same
// count, the same failure, on pairs whose faces span many chunks of the search, with
// faces set aside in several of them and raising faces in later chunks than the first.
TEST(UvMergeTest, MatchingOnEveryThreadCountEqualsOneThread)
{
    struct Row {
        const char* name;
        Failure failure;
        PairData (*make)(Lehmer& rng);
    };
    const Row rows[] = {
        { "a grid, every face found", Failure::kNone,
            [](Lehmer& rng) {
                return Grid(rng, 300, 200, [](int32_t i, int32_t j) {
                    return ObjVec3 { 0.01f * static_cast<float>(i), 0.01f * static_cast<float>(j),
                        0 };
                });
            } },
        { "a grid whose sculpt faces raise in two chunks, the earlier one first",
            Failure::kInvalidArg,
            [](Lehmer& rng) {
                PairData pair = Grid(rng, 300, 200, [](int32_t i, int32_t j) {
                    return ObjVec3 { 0.01f * static_cast<float>(i), 0.01f * static_cast<float>(j),
                        0 };
                });
                pair.sculpt.faces[51000].Vertex(2) = 1 << 30;
                pair.sculpt.faces[38000].Vertex(0) = -1;
                return pair;
            } },
        { "a grid whose UV source has a triangle, and a sculpt face no UV face fits",
            Failure::kInvalidArg,
            [](Lehmer& rng) {
                PairData pair = Grid(rng, 300, 200, [](int32_t i, int32_t j) {
                    return ObjVec3 { 0.01f * static_cast<float>(i), 0.01f * static_cast<float>(j),
                        0 };
                });
                pair.uv.faces[45000].Vertex(3) = -1;
                pair.sculpt.faces[47000] = Quad(0, 0, 1, 0, 302, 0, 600, 0);
                return pair;
            } },
        { "four poles in every chunk, set aside, the last UV face holding all four", Failure::kNone,
            [](Lehmer&) {
                PairData pair = FourPoles(70000, 400);
                pair.uv.faces.push_back(Quad(2, 5, 3, 6, 0, 7, 1, 8));
                return pair;
            } },
        { "four poles set aside, a sculpt triangle raising among them", Failure::kInvalidArg,
            [](Lehmer&) {
                PairData pair = FourPoles(70000, 400);
                pair.uv.faces[350] = Quad(2, 5, 1, 6, 0, 7, 4, 8);
                pair.uv.faces.push_back(Quad(2, 5, 3, 6, 0, 7, 1, 8));
                pair.sculpt.faces[60000] = Triangle(0, 0, 1, 0, 2, 0);
                return pair;
            } },
    };
    CChunkPool pools[] = { CChunkPool(2), CChunkPool(3), CChunkPool(8) };
    Lehmer rng(30);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NastyPair pair;
        const PairData data = row.make(rng);
        Fill(pair.sculpt, data.sculpt);
        Fill(pair.uv, data.uv);
        const auto match = [&](CChunkPool* pool, CArray<int32_t>& partners) {
            return Capture([&] {
                return MatchFaces(pair.sculpt.m_vertices, pair.sculpt.m_faces, pair.uv.m_faces,
                    partners, kFaceMatchTolerance, pool);
            });
        };
        CArray<int32_t> alone;
        const Outcome one = match(nullptr, alone);
        ASSERT_EQ(one.failure, row.failure);
        if (row.failure == Failure::kNone) {
            EXPECT_GT(one.matched, 30000);
        }
        for (CChunkPool& pool : pools) {
            SCOPED_TRACE(pool.Threads());
            CArray<int32_t> partners;
            const Outcome many = match(&pool, partners);
            EXPECT_EQ(many.failure, one.failure);
            EXPECT_EQ(many.matched, one.matched);
            EXPECT_TRUE(SameItems(partners, alone));
        }
    }
}

} // namespace
