#include "preserve/match.h"

#include "oracle/oracle.h"
#include "preserve/mesh.h"
#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

void AddFace(CPolyMesh& mesh, std::initializer_list<int32_t> vertices,
    std::initializer_list<int32_t> tex = {})
{
    if (mesh.m_faceStarts.IsEmpty())
        mesh.m_faceStarts.Add(0);
    for (const int32_t v : vertices)
        mesh.m_cornerVertices.Add(v);
    auto t = tex.begin();
    for (std::size_t i = 0; i < vertices.size(); ++i)
        mesh.m_cornerTex.Add(t != tex.end() ? *t++ : -1);
    mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
}

// Totals over many meshes, to show that they reach every outcome.
struct Outcomes {
    int32_t matched = 0;
    int32_t ambiguous = 0;
    int32_t unmatched = 0;
    int32_t severalNear = 0;
};

// Face by face, then the totals both ways of matching count.
void ExpectSameFaces(const CPolyMatch& got, const CPolyMatch& want)
{
    ASSERT_EQ(got.m_faces.GetCount(), want.m_faces.GetCount());
    for (int32_t f = 0; f < want.m_faces.GetCount(); ++f) {
        ASSERT_EQ(got.m_faces[f].uvFace, want.m_faces[f].uvFace) << "face " << f;
        ASSERT_EQ(got.m_faces[f].pairing, want.m_faces[f].pairing) << "face " << f;
    }
    EXPECT_EQ(got.m_matched, want.m_matched);
    EXPECT_EQ(got.m_ambiguous, want.m_ambiguous);
}

void ExpectSameAsBrute(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, Outcomes* outcomes = nullptr)
{
    CPolyMatch fast;
    CPolyMatch brute;
    MatchPolyFaces(sculpt, uv, tolerance, fast);
    MatchPolyFacesBrute(sculpt, uv, tolerance, brute);
    ExpectSameFaces(fast, brute);
    if (::testing::Test::HasFatalFailure())
        return;
    // In steps, over uneven ranges on another thread, the result must be the same to the
    // last count.
    CPolyMatch stepped;
    CPolyMatchSteps steps(sculpt, uv, tolerance, stepped);
    steps.Prepare();
    std::thread([&] {
        const int32_t faces = sculpt.FaceCount();
        for (int32_t begin = 0, size = 1; begin < faces; begin += size, size = size % 7 + 1)
            steps.MatchFaces(begin, std::min(faces, begin + size));
    }).join();
    steps.Finish();
    ExpectSameFaces(stepped, fast);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_EQ(stepped.m_unusedUvFaces, fast.m_unusedUvFaces);
    EXPECT_EQ(stepped.m_uvFacesWithoutTexture, fast.m_uvFacesWithoutTexture);
    EXPECT_EQ(stepped.m_vertices.one, fast.m_vertices.one);
    EXPECT_EQ(stepped.m_vertices.sameNumber, fast.m_vertices.sameNumber);
    EXPECT_EQ(stepped.m_vertices.several, fast.m_vertices.several);
    EXPECT_EQ(stepped.m_vertices.none, fast.m_vertices.none);
    EXPECT_EQ(stepped.m_tolerance, fast.m_tolerance);
    if (outcomes != nullptr) {
        outcomes->matched += fast.m_matched;
        outcomes->ambiguous += fast.m_ambiguous;
        outcomes->unmatched += fast.m_faces.GetCount() - fast.m_matched - fast.m_ambiguous;
        outcomes->severalNear += fast.m_vertices.several;
    }
}

// One coordinate moved by about the tolerance: on it (which rounding may put either
// side), just inside, by a little, or (when `outside`) just beyond it. `grain` is a few
// units in the last place of the coordinates, which adding the jitter rounds away.
double Jitter(Lehmer& rng, double tolerance, double grain, bool outside)
{
    const double sign = rng.Chance(50) ? 1.0 : -1.0;
    if (outside)
        return sign * (tolerance + grain);
    switch (rng.Below(6)) {
    case 0:
        return sign * tolerance;
    case 1:
        return sign * std::max(tolerance - grain, 0.0);
    case 2:
        return sign * tolerance * rng.Below(1000) / 1000.0;
    default:
        return 0.0;
    }
}

// A random sculpt and a UV file made from it the way packages do, with everything that
// makes matching hard mixed in: polygons of 3 to 7 corners, renumbered vertices, jitter
// around the tolerance, coincident and nearly coincident points on both sides, degenerate
// faces, duplicate, reversed, rotated, missing and extra UV faces, faces without texture
// references, and texture coordinates repeated under other indices.
void MakePair(Lehmer& rng, double tolerance, double origin, CPolyMesh& sculpt, CPolyMesh& uv)
{
    const double spacing = std::max(3.0 * tolerance, 1e-6);
    const double far = std::fabs(origin) + 4.0 * spacing;
    const double grain = 8.0 * (std::nextafter(far, 2.0 * far + 1.0) - far) + tolerance * 1e-9;
    const int32_t points = 4 + rng.Below(24);
    for (int32_t i = 0; i < points; ++i) {
        ObjPoint p { origin + rng.Below(4) * spacing, origin + rng.Below(4) * spacing,
            origin - rng.Below(3) * spacing };
        if (i > 0 && rng.Chance(15))
            p = sculpt.m_positions[rng.Below(i)];
        else if (i > 0 && rng.Chance(10))
            p.x = sculpt.m_positions[rng.Below(i)].x + tolerance * 0.5;
        sculpt.m_positions.Add(p);
    }
    const int32_t faces = 3 + rng.Below(20);
    for (int32_t f = 0; f < faces; ++f) {
        const int32_t n = rng.Chance(70) ? 3 + rng.Below(2) : 5 + rng.Below(3);
        if (sculpt.m_faceStarts.IsEmpty())
            sculpt.m_faceStarts.Add(0);
        for (int32_t c = 0; c < n; ++c)
            sculpt.m_cornerVertices.Add(rng.Below(points));
        sculpt.m_faceStarts.Add(sculpt.m_cornerVertices.GetCount());
    }

    // UV vertices: the sculpt's, renumbered and jittered, some twice.
    std::vector<int32_t> order(static_cast<std::size_t>(points));
    for (int32_t i = 0; i < points; ++i)
        order[static_cast<std::size_t>(i)] = i;
    for (int32_t i = points - 1; i > 0; --i)
        std::swap(
            order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(rng.Below(i + 1))]);
    std::vector<std::vector<int32_t>> copies(static_cast<std::size_t>(points));
    for (const int32_t s : order) {
        const int32_t repeat = rng.Chance(12) ? 2 : 1;
        for (int32_t k = 0; k < repeat; ++k) {
            ObjPoint p = sculpt.m_positions[s];
            const int32_t outside = rng.Chance(10) ? rng.Below(3) : -1;
            p.x += Jitter(rng, tolerance, grain, outside == 0);
            p.y += Jitter(rng, tolerance, grain, outside == 1);
            p.z += Jitter(rng, tolerance, grain, outside == 2);
            copies[static_cast<std::size_t>(s)].push_back(uv.m_positions.GetCount());
            uv.m_positions.Add(p);
        }
    }
    const int32_t texCount = 4 + rng.Below(12);
    for (int32_t t = 0; t < texCount; ++t)
        uv.m_texCoords.Add(
            { static_cast<float>(rng.Below(4)) * 0.25f, static_cast<float>(rng.Below(2)) * 0.5f });

    struct UvFace {
        std::vector<int32_t> vertices;
        std::vector<int32_t> tex;
    };
    std::vector<UvFace> uvFaces;
    for (int32_t f = 0; f < faces; ++f) {
        const int32_t n = sculpt.CornerCount(f);
        const int32_t first = sculpt.FirstCorner(f);
        const int32_t copiesOfFace = rng.Chance(12) ? 0 : rng.Chance(12) ? 2 : 1;
        for (int32_t k = 0; k < copiesOfFace; ++k) {
            UvFace face;
            const int32_t rotation = rng.Below(n);
            const bool reversed = rng.Chance(20);
            const int32_t untextured = rng.Chance(5) ? rng.Below(n) : -1;
            for (int32_t c = 0; c < n; ++c) {
                const int32_t step = reversed ? n - c : c;
                const int32_t s = sculpt.m_cornerVertices[first + (step + rotation) % n];
                const auto& choices = copies[static_cast<std::size_t>(s)];
                face.vertices.push_back(choices[static_cast<std::size_t>(
                    rng.Below(static_cast<int32_t>(choices.size())))]);
                face.tex.push_back(c == untextured ? -1 : rng.Below(texCount));
            }
            uvFaces.push_back(face);
        }
    }
    for (int32_t extra = rng.Below(4); extra > 0; --extra) {
        UvFace face;
        for (int32_t c = 3 + rng.Below(3); c > 0; --c) {
            face.vertices.push_back(rng.Below(uv.m_positions.GetCount()));
            face.tex.push_back(rng.Below(texCount));
        }
        uvFaces.push_back(face);
    }
    for (std::size_t i = uvFaces.size(); i > 1; --i)
        std::swap(
            uvFaces[i - 1], uvFaces[static_cast<std::size_t>(rng.Below(static_cast<int32_t>(i)))]);
    uv.m_faceStarts.Add(0);
    for (const UvFace& face : uvFaces) {
        for (std::size_t c = 0; c < face.vertices.size(); ++c) {
            uv.m_cornerVertices.Add(face.vertices[c]);
            uv.m_cornerTex.Add(face.tex[c]);
        }
        uv.m_faceStarts.Add(uv.m_cornerVertices.GetCount());
    }
}

TEST(PolyMatchTest, SameAsEveryFaceAgainstEveryFaceOnRandomMeshes)
{
    struct Scale {
        double tolerance;
        double origin;
    };
    // The default on small and far-off models, exact matching, and a coarse tolerance.
    const Scale scales[] = { { kPreserveTolerance, 0.0 }, { kPreserveTolerance, 4096.0 },
        { kPreserveTolerance, -0.05 }, { 0.0, 1.0 }, { 0.25, 0.0 }, { 1e-6, 1e6 } };
    for (const Scale& scale : scales) {
        Outcomes outcomes;
        for (int32_t seed = 1; seed <= 400; ++seed) {
            SCOPED_TRACE("tolerance " + std::to_string(scale.tolerance) + ", origin "
                + std::to_string(scale.origin) + ", seed " + std::to_string(seed));
            Lehmer rng(seed);
            CPolyMesh sculpt;
            CPolyMesh uv;
            MakePair(rng, scale.tolerance, scale.origin, sculpt, uv);
            ExpectSameAsBrute(sculpt, uv, scale.tolerance, &outcomes);
            if (HasFatalFailure())
                return;
        }
        SCOPED_TRACE("tolerance " + std::to_string(scale.tolerance) + " origin "
            + std::to_string(scale.origin));
        EXPECT_GT(outcomes.matched, 200);
        EXPECT_GT(outcomes.ambiguous, 20);
        EXPECT_GT(outcomes.unmatched, 100);
        EXPECT_GT(outcomes.severalNear, 100);
    }
}

// What the random meshes can only agree on: the rules themselves, case by case.
TEST(PolyMatchTest, RulesOnSmallCases)
{
    struct Case {
        const char* name;
        std::vector<ObjPoint> sculptPoints;
        std::vector<std::vector<int32_t>> sculptFaces;
        std::vector<ObjPoint> uvPoints;
        std::vector<std::vector<int32_t>> uvFaces; // vertex, tex, vertex, tex, ...
        std::vector<ObjUV> uvs;
        std::vector<int32_t> uvFace; // per sculpt face
        std::vector<bool> ambiguous;
    };
    const std::vector<ObjPoint> square = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
    const std::vector<ObjUV> uvs = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } };
    const Case cases[] = {
        { "reversed and rotated", square, { { 0, 1, 2, 3 } }, square,
            { { 2, 2, 1, 1, 0, 0, 3, 3 } }, uvs, { 0 }, { false } },
        { "first in file order wins", square, { { 0, 1, 2 } }, square,
            { { 0, 3, 1, 3, 2, 3 }, { 0, 0, 1, 1, 2, 2 } }, uvs, { 0 }, { false } },
        { "other corner count", square, { { 0, 1, 2 } }, square, { { 0, 0, 1, 1, 2, 2, 3, 3 } },
            uvs, { -1 }, { false } },
        { "no texture references", square, { { 0, 1, 2 } }, square, { { 0, -1, 1, -1, 2, -1 } },
            uvs, { -1 }, { false } },
        // Corners 0 and 1 on one spot: the UV face fits both ways round.
        { "two corners on one spot, different UVs", { { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 } },
            { { 0, 1, 2 } }, { { 0, 0, 0 }, { 1, 0, 0 } }, { { 0, 0, 0, 1, 1, 2 } }, uvs, { 0 },
            { true } },
        { "two corners on one spot, same UVs under other numbers",
            { { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 } }, { { 0, 1, 2 } },
            { { 0, 0, 0 }, { 1, 0, 0 } }, { { 0, 0, 0, 4, 1, 2 } }, uvs, { 0 }, { false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyMesh sculpt;
        CPolyMesh uv;
        for (const ObjPoint& p : c.sculptPoints)
            sculpt.m_positions.Add(p);
        for (const ObjPoint& p : c.uvPoints)
            uv.m_positions.Add(p);
        for (const ObjUV& t : c.uvs)
            uv.m_texCoords.Add(t);
        for (const auto& face : c.sculptFaces) {
            if (sculpt.m_faceStarts.IsEmpty())
                sculpt.m_faceStarts.Add(0);
            for (const int32_t v : face)
                sculpt.m_cornerVertices.Add(v);
            sculpt.m_faceStarts.Add(sculpt.m_cornerVertices.GetCount());
        }
        uv.m_faceStarts.Add(0);
        for (const auto& face : c.uvFaces) {
            for (std::size_t i = 0; i < face.size(); i += 2) {
                uv.m_cornerVertices.Add(face[i]);
                uv.m_cornerTex.Add(face[i + 1]);
            }
            uv.m_faceStarts.Add(uv.m_cornerVertices.GetCount());
        }
        CPolyMatch match;
        MatchPolyFaces(sculpt, uv, kPreserveTolerance, match);
        for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
            EXPECT_EQ(match.m_faces[f].uvFace, c.uvFace[static_cast<std::size_t>(f)]) << f;
            EXPECT_EQ(match.m_faces[f].pairing == kPairingAmbiguous,
                c.ambiguous[static_cast<std::size_t>(f)])
                << f;
            EXPECT_EQ(match.Matched(f),
                c.uvFace[static_cast<std::size_t>(f)] >= 0
                    && !c.ambiguous[static_cast<std::size_t>(f)])
                << f;
        }
        ExpectSameAsBrute(sculpt, uv, kPreserveTolerance);
    }
}

// The reversed and rotated square takes each corner's own UV.
TEST(PolyMatchTest, CornersTakeTheUvOfTheCornerOnTheirSpot)
{
    CPolyMesh sculpt;
    CPolyMesh uv;
    for (const ObjPoint p : { ObjPoint { 0, 0, 0 }, ObjPoint { 1, 0, 0 }, ObjPoint { 1, 1, 0 },
             ObjPoint { 0, 1, 0 } }) {
        sculpt.m_positions.Add(p);
        uv.m_positions.Add({ p.x + 4e-5, p.y - 5e-5, p.z });
    }
    for (int i = 0; i < 4; ++i)
        uv.m_texCoords.Add({ static_cast<float>(i), 0 });
    AddFace(sculpt, { 0, 1, 2, 3 });
    AddFace(uv, { 2, 1, 0, 3 }, { 2, 1, 0, 3 });
    CPolyMatch match;
    MatchPolyFaces(sculpt, uv, kPreserveTolerance, match);
    ASSERT_TRUE(match.Matched(0));
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(MatchedTex(match, sculpt, uv, 0, c), c);
    EXPECT_EQ(match.m_vertices.one, 4);
    EXPECT_EQ(match.m_vertices.sameNumber, 4);
    EXPECT_EQ(match.m_unusedUvFaces, 0);
}

} // namespace
