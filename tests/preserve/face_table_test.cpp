#include "preserve/face_table.h"

#include "oracle/oracle.h"
#include "preserve/face_matcher.h"
#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

void AddFace(CPolyMesh& mesh, const std::vector<int32_t>& vertices, bool textured = true)
{
    if (mesh.m_faceStarts.IsEmpty())
        mesh.m_faceStarts.Add(0);
    for (const int32_t v : vertices) {
        mesh.m_cornerVertices.Add(v);
        mesh.m_cornerTex.Add(textured ? v : -1);
    }
    mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
}

std::vector<int32_t> Corners(const CPolyMesh& mesh, int32_t face, const int32_t* spotOf)
{
    std::vector<int32_t> corners;
    for (int32_t c = mesh.FirstCorner(face); c < mesh.FirstCorner(face + 1); ++c) {
        const int32_t v = mesh.m_cornerVertices[c];
        corners.push_back(spotOf != nullptr ? spotOf[v] : v);
    }
    return corners;
}

uint64_t KeyOf(const std::vector<int32_t>& corners)
{
    uint64_t key = CUvFaceTable::KeyStart(static_cast<int32_t>(corners.size()));
    for (const int32_t v : corners)
        key += CUvFaceTable::KeyTerm(v);
    return key;
}

std::vector<int32_t> Candidates(const CUvFaceTable& table, uint64_t key)
{
    std::vector<int32_t> faces;
    table.ForEachCandidate(key, [&](int32_t f) {
        faces.push_back(f);
        return true;
    });
    return faces;
}

// Many faces over few vertices: whole sets of faces share a key (the same vertices in
// another order), and far more share a bucket of the table, which is about as long as
// the faces are many. Every textured face's key must give exactly the textured faces with
// the same vertices, each once and in file order, whatever else shares its bucket.
TEST(UvFaceTable, FacesSharingAKeyOrABucketAreAllFoundAndNoOthers)
{
    Lehmer rng(5);
    CPolyMesh uv;
    uv.m_positions.SetSize(8);
    for (int32_t f = 0; f < 600; ++f) {
        std::vector<int32_t> corners(static_cast<std::size_t>(3 + rng.Below(3)));
        for (int32_t& v : corners)
            v = rng.Below(8);
        AddFace(uv, corners, rng.Below(10) != 0);
    }
    // Spots joining vertices 1 and 5, and 2 and 6; vertex 7 on nothing.
    const int32_t spotOf[8] = { 0, 1, 2, 3, 4, 1, 2, -1 };
    struct Row {
        const char* name;
        const int32_t* spotOf;
    };
    const Row rows[] = { { "by vertices", nullptr }, { "by spots", spotOf } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CUvFaceTable table;
        ASSERT_TRUE(row.spotOf != nullptr ? table.BuildBySpot(uv, row.spotOf) : table.Build(uv));
        const auto listed = [&](int32_t f) {
            if (!uv.HasTexture(f))
                return false;
            if (row.spotOf == nullptr)
                return true;
            // By spots: only faces with a corner off the first vertex of its spot, and
            // none with a corner on nothing.
            bool moved = false;
            for (const int32_t v : Corners(uv, f, nullptr)) {
                if (row.spotOf[v] < 0)
                    return false;
                moved = moved || row.spotOf[v] != v;
            }
            return moved;
        };
        int32_t keysShared = 0;
        for (int32_t f = 0; f < uv.FaceCount(); ++f) {
            std::vector<int32_t> set = Corners(uv, f, row.spotOf);
            if (std::find(set.begin(), set.end(), -1) != set.end())
                continue;
            std::sort(set.begin(), set.end());
            std::vector<int32_t> want;
            for (int32_t g = 0; g < uv.FaceCount(); ++g) {
                std::vector<int32_t> other = Corners(uv, g, row.spotOf);
                std::sort(other.begin(), other.end());
                if (listed(g) && other == set)
                    want.push_back(g);
            }
            keysShared += want.size() > 1 ? 1 : 0;
            ASSERT_EQ(Candidates(table, KeyOf(Corners(uv, f, row.spotOf))), want) << "face " << f;
        }
        EXPECT_GT(keysShared, 0);
    }
}

// Faces of one key are told apart by their corners: the same four vertices in an order
// no rotation or reflection gives, listed before the face that fits, must be passed over,
// as the literal matching passes it over.
TEST(UvFaceTable, MatchingTellsApartFacesOfOneKey)
{
    struct Row {
        const char* name;
        std::vector<std::vector<int32_t>> uvFaces;
    };
    const Row rows[] = {
        { "crossed order first", { { 0, 2, 1, 3 }, { 0, 1, 2, 3 } } },
        { "reflected order first", { { 3, 2, 1, 0 }, { 0, 1, 2, 3 } } },
        { "rotated copies", { { 2, 3, 0, 1 }, { 1, 2, 3, 0 }, { 0, 3, 1, 2 } } },
        { "a vertex twice", { { 0, 1, 1, 3 }, { 0, 1, 2, 2 }, { 0, 1, 2, 3 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPolyMesh sculpt;
        CPolyMesh uv;
        const ObjPoint square[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
        for (const ObjPoint& p : square) {
            sculpt.m_positions.Add(p);
            uv.m_positions.Add(p);
            uv.m_texCoords.Add({ static_cast<float>(p.x), static_cast<float>(p.y) });
        }
        AddFace(sculpt, { 0, 1, 2, 3 }, false);
        AddFace(sculpt, { 0, 2, 1, 3 }, false);
        for (const std::vector<int32_t>& face : row.uvFaces)
            AddFace(uv, face);
        CPolyMatch fast;
        CPolyMatch brute;
        MatchPolyFaces(sculpt, uv, 1e-6, fast);
        MatchPolyFacesBrute(sculpt, uv, 1e-6, brute);
        for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
            EXPECT_EQ(fast.m_faces[f].uvFace, brute.m_faces[f].uvFace) << "face " << f;
            EXPECT_EQ(fast.m_faces[f].pairing, brute.m_faces[f].pairing) << "face " << f;
        }
    }
}

} // namespace

namespace {

// Built on several threads, the table gives every key the faces one thread's table gives,
// in the same order: enough faces for several chunks of the build, few enough vertices
// that keys are shared, some faces without texture, some vertices on another's spot or on
// none.
TEST(UvFaceTable, EveryThreadCountBuildsTheSameTable)
{
    Lehmer rng(17);
    CPolyMesh uv;
    constexpr int32_t kVertices = 20000;
    uv.m_positions.SetSize(kVertices);
    std::vector<std::vector<int32_t>> faces;
    for (int32_t f = 0; f < 150000; ++f) {
        // A third of the faces on the vertices of an earlier one, turned: keys shared.
        std::vector<int32_t> corners;
        if (f > 0 && rng.Chance(33)) {
            corners = faces[static_cast<std::size_t>(rng.Below(f))];
            std::rotate(corners.begin(), corners.begin() + 1, corners.end());
        } else {
            corners.resize(static_cast<std::size_t>(3 + rng.Below(3)));
            for (int32_t& v : corners)
                v = rng.Below(kVertices);
        }
        faces.push_back(corners);
        AddFace(uv, corners, rng.Below(20) != 0);
    }
    std::vector<int32_t> spotOf(kVertices);
    for (int32_t v = 0; v < kVertices; ++v)
        spotOf[static_cast<std::size_t>(v)] = rng.Chance(5) ? -1 : rng.Chance(20) ? v / 2 : v;
    for (const bool bySpot : { false, true }) {
        SCOPED_TRACE(bySpot ? "by spots" : "by vertices");
        const int32_t* spots = bySpot ? spotOf.data() : nullptr;
        const auto build = [&](CUvFaceTable& table, int threads) {
            return bySpot ? table.BuildBySpot(uv, spots, {}, threads)
                          : table.Build(uv, {}, threads);
        };
        CUvFaceTable alone;
        ASSERT_TRUE(build(alone, 1));
        for (const int threads : { 2, 3, 8 }) {
            SCOPED_TRACE(threads);
            CUvFaceTable table;
            ASSERT_TRUE(build(table, threads));
            int32_t shared = 0;
            for (int32_t f = 0; f < uv.FaceCount(); ++f) {
                const uint64_t key = KeyOf(Corners(uv, f, spots));
                const std::vector<int32_t> want = Candidates(alone, key);
                shared += want.size() > 1 ? 1 : 0;
                ASSERT_EQ(Candidates(table, key), want) << "face " << f;
            }
            EXPECT_GT(shared, 1000);
        }
    }
}

} // namespace
