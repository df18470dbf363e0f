#include "preserve/face_matcher.h"

#include "oracle/oracle.h"
#include "preserve/mesh.h"
#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// The steps as the conversion runs them, the search shared by `threads` threads.
std::unique_ptr<CPolyFaceMatching> PrepareInSteps(const CPolyMesh& sculpt, const CPolyMesh& uv,
    double tolerance, CPolyMatch& match, int threads, const CStageMeter& meter = {})
{
    std::unique_ptr<UvSide> uvSide
        = PrepareUvSide(uv, tolerance, CPolyFaceMatching::IndexMeter(meter));
    if (uvSide == nullptr)
        return nullptr;
    std::unique_ptr<NearSpots> found = SearchNearSpots(
        std::move(uvSide), sculpt, CPolyFaceMatching::SearchMeter(meter), threads);
    if (found == nullptr)
        return nullptr;
    return CPolyFaceMatching::Start(std::move(found), sculpt, uv, tolerance, match, meter);
}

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
    // In steps, the search shared by three threads, over uneven ranges on another thread,
    // the result must be the same to the last count.
    CPolyMatch stepped;
    const std::unique_ptr<CPolyFaceMatching> steps
        = PrepareInSteps(sculpt, uv, tolerance, stepped, 3);
    ASSERT_NE(steps, nullptr);
    std::thread([&] {
        const int32_t faces = sculpt.FaceCount();
        for (int32_t begin = 0, size = 1; begin < faces; begin += size, size = size % 7 + 1)
            steps->MatchFaces(begin, std::min(faces, begin + size));
    }).join();
    steps->Finish();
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

// How one random pair is drawn, so that some pairs have no seam at all and others many,
// some long faces, some loose vertices.
struct PairStyle {
    // Percent of UV vertices given twice (a seam), half of those on exactly the same spot.
    int32_t seams;
    // Faces of up to 64 corners, some repeating a short cycle of corners, and now and then
    // one of several hundred; else 3 to 7.
    bool longFaces;
    // Vertices no face uses, in both files, on one spot (the origin or a vertex's).
    int32_t loose;
};

PairStyle DrawStyle(Lehmer& rng)
{
    PairStyle style {};
    style.seams = rng.Chance(25) ? 0 : rng.Chance(70) ? 12 : 60;
    style.longFaces = rng.Chance(30);
    style.loose = rng.Chance(20) ? 1 + rng.Below(40) : 0;
    return style;
}

// One coordinate made infinite or not a number: such a point is near nothing, itself
// included.
void NotFinite(Lehmer& rng, ObjPoint& p)
{
    const double value = rng.Chance(50) ? std::numeric_limits<double>::quiet_NaN()
                                        : std::numeric_limits<double>::infinity();
    double* axes[3] = { &p.x, &p.y, &p.z };
    *axes[rng.Below(3)] = rng.Chance(50) ? value : -value;
}

// A face's corners: mostly 3 to 7, with `longFaces` up to 64 (some a short cycle of
// corners repeated, which lies on itself after more than one rotation) and a few of
// several hundred.
void AddRandomFace(Lehmer& rng, bool longFaces, int32_t points, CPolyMesh& sculpt)
{
    if (sculpt.m_faceStarts.IsEmpty())
        sculpt.m_faceStarts.Add(0);
    const int32_t shape = longFaces ? rng.Below(100) : 0;
    if (shape >= 82 && shape < 88) {
        // A run of corners and the same run back: the face lies on itself reversed.
        const int32_t half = 3 + rng.Below(30);
        std::vector<int32_t> run;
        for (int32_t c = 0; c < half; ++c)
            run.push_back(rng.Below(points));
        for (int32_t c = 0; c < 2 * half - 2; ++c)
            sculpt.m_cornerVertices.Add(
                run[static_cast<std::size_t>(c < half ? c : 2 * half - 2 - c)]);
    } else if (shape >= 88 && shape < 96) {
        const int32_t period = 1 + rng.Below(4);
        int32_t cycle[4];
        for (int32_t c = 0; c < period; ++c)
            cycle[c] = rng.Below(points);
        const int32_t n = period * std::max(3 / period + 1, 2 + rng.Below(64 / period - 1));
        for (int32_t c = 0; c < n; ++c)
            sculpt.m_cornerVertices.Add(cycle[c % period]);
    } else {
        const int32_t n = shape >= 98 ? 100 + rng.Below(300)
            : shape >= 60             ? 5 + rng.Below(60)
            : rng.Chance(70)          ? 3 + rng.Below(2)
                                      : 5 + rng.Below(3);
        for (int32_t c = 0; c < n; ++c)
            sculpt.m_cornerVertices.Add(rng.Below(points));
    }
    sculpt.m_faceStarts.Add(sculpt.m_cornerVertices.GetCount());
}

// A random sculpt and a UV file made from it the way packages do, with everything that
// makes matching hard mixed in: polygons of 3 to several hundred corners, renumbered
// vertices, jitter around the tolerance, coincident and nearly coincident points on both
// sides, seams, loose vertices, degenerate faces, duplicate, reversed, rotated, missing and
// extra UV faces, faces without texture references, and texture coordinates repeated
// under other indices. Points lie on a small lattice of three tolerances' spacing.
void MakePair(Lehmer& rng, double tolerance, double origin, CPolyMesh& sculpt, CPolyMesh& uv)
{
    const PairStyle style = DrawStyle(rng);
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
        else if (rng.Chance(2))
            NotFinite(rng, p);
        sculpt.m_positions.Add(p);
    }
    const ObjPoint looseSpot
        = rng.Chance(50) ? ObjPoint { 0.0, 0.0, 0.0 } : sculpt.m_positions[rng.Below(points)];
    for (int32_t i = 0; i < style.loose; ++i)
        sculpt.m_positions.Add(looseSpot);
    const int32_t faces = 3 + rng.Below(20);
    for (int32_t f = 0; f < faces; ++f)
        AddRandomFace(rng, style.longFaces, points, sculpt);

    // UV vertices: the sculpt's, renumbered and jittered, some twice.
    std::vector<int32_t> order(static_cast<std::size_t>(points));
    for (int32_t i = 0; i < points; ++i)
        order[static_cast<std::size_t>(i)] = i;
    for (int32_t i = points - 1; i > 0; --i)
        std::swap(
            order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(rng.Below(i + 1))]);
    std::vector<std::vector<int32_t>> copies(static_cast<std::size_t>(points));
    for (const int32_t s : order) {
        const int32_t repeat = rng.Chance(style.seams) ? 2 : 1;
        for (int32_t k = 0; k < repeat; ++k) {
            ObjPoint p = sculpt.m_positions[s];
            if (k > 0 && rng.Chance(50)) {
                p = uv.m_positions[uv.m_positions.GetCount() - 1];
            } else if (rng.Chance(2)) {
                NotFinite(rng, p);
            } else {
                const int32_t outside = rng.Chance(10) ? rng.Below(3) : -1;
                p.x += Jitter(rng, tolerance, grain, outside == 0);
                p.y += Jitter(rng, tolerance, grain, outside == 1);
                p.z += Jitter(rng, tolerance, grain, outside == 2);
            }
            copies[static_cast<std::size_t>(s)].push_back(uv.m_positions.GetCount());
            uv.m_positions.Add(p);
        }
    }
    for (int32_t i = rng.Chance(50) ? style.loose : 0; i > 0; --i)
        uv.m_positions.Add(looseSpot);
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
        const int32_t copiesOfFace = rng.Chance(12) ? 0 : rng.Chance(20) ? 2 : 1;
        // Long faces mostly share one texture coordinate, or repeat a short cycle of them,
        // so that the ways a repeating face lies on itself often agree.
        const int32_t texCycle = n > 8 && rng.Chance(60) ? 1 + rng.Below(2) : n;
        for (int32_t k = 0; k < copiesOfFace; ++k) {
            UvFace face;
            const int32_t rotation = rng.Below(n);
            const bool reversed = rng.Chance(20);
            const int32_t untextured = rng.Chance(5) ? rng.Below(n) : -1;
            std::vector<int32_t> texOfCycle;
            for (int32_t c = 0; c < texCycle; ++c)
                texOfCycle.push_back(rng.Below(texCount));
            for (int32_t c = 0; c < n; ++c) {
                const int32_t step = reversed ? n - c : c;
                const int32_t s = sculpt.m_cornerVertices[first + (step + rotation) % n];
                const auto& choices = copies[static_cast<std::size_t>(s)];
                face.vertices.push_back(choices[static_cast<std::size_t>(
                    rng.Below(static_cast<int32_t>(choices.size())))]);
                face.tex.push_back(
                    c == untextured ? -1 : texOfCycle[static_cast<std::size_t>(c % texCycle)]);
            }
            uvFaces.push_back(face);
        }
        // The same corners in another order: the same vertices, but no fit (mostly).
        if (rng.Chance(10)) {
            UvFace face;
            for (int32_t c = 0; c < n; ++c) {
                const auto& choices
                    = copies[static_cast<std::size_t>(sculpt.m_cornerVertices[first + c])];
                face.vertices.push_back(choices.front());
                face.tex.push_back(rng.Below(texCount));
            }
            for (int32_t c = n - 1; c > 0; --c)
                std::swap(face.vertices[static_cast<std::size_t>(c)],
                    face.vertices[static_cast<std::size_t>(rng.Below(c + 1))]);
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
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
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
        // Not even on a copy of itself: a point with a coordinate that is not finite is
        // within no tolerance of anything.
        { "no UV vertex finite", { { 0, 0, kInfinity }, { 1, 0, 0 }, { 1, kNaN, 0 } },
            { { 0, 1, 2 } }, { { 0, 0, kInfinity }, { kInfinity, 0, 0 }, { 1, kNaN, 0 } },
            { { 0, 0, 1, 1, 2, 2 } }, uvs, { -1 }, { false } },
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
            if (!match.Matched(f)) {
                EXPECT_EQ(MatchedTex(match, sculpt, uv, f, 0), -1) << f;
            }
        }
        ExpectSameAsBrute(sculpt, uv, kPreserveTolerance);
    }
}

// Shapes real files have, each with the UV file laid out the way UV packages do it (seams
// and islands split into vertices of their own on the same spot, faces in another order
// starting at another corner): every face takes UVs, or is ambiguous where the rules say
// so, and the result is the literal search's.
struct ShapePair {
    CPolyMesh sculpt;
    CPolyMesh uv;
};

void AddCorners(
    CPolyMesh& mesh, const std::vector<int32_t>& vertices, const std::vector<int32_t>& tex = {})
{
    if (mesh.m_faceStarts.IsEmpty())
        mesh.m_faceStarts.Add(0);
    for (std::size_t c = 0; c < vertices.size(); ++c) {
        mesh.m_cornerVertices.Add(vertices[c]);
        mesh.m_cornerTex.Add(tex.empty() ? -1 : tex[c]);
    }
    mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
}

// UV faces made from the sculpt's by uvVertex(face, corner), in reverse order, each
// starting at its second corner; every UV vertex its own texture coordinate.
template <class UvVertex> void AddUvFaces(ShapePair& pair, UvVertex&& uvVertex)
{
    for (int32_t u = 0; u < pair.uv.m_positions.GetCount(); ++u)
        pair.uv.m_texCoords.Add({ static_cast<float>(u), 0.0f });
    for (int32_t f = pair.sculpt.FaceCount() - 1; f >= 0; --f) {
        const int32_t n = pair.sculpt.CornerCount(f);
        std::vector<int32_t> vertices;
        for (int32_t c = 0; c < n; ++c)
            vertices.push_back(uvVertex(f, (c + 1) % n));
        AddCorners(pair.uv, vertices, vertices);
    }
}

constexpr double kPi = 3.14159265358979323846;

// Three rings of k points, two bands of quads and a k-gon cap at each end. In the UV file
// the seam (the quads that close each band) and each cap are islands of their own.
void Cylinder(int32_t k, ShapePair& pair)
{
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t i = 0; i < k; ++i) {
            const double angle = 2.0 * kPi * i / k;
            pair.sculpt.m_positions.Add({ std::cos(angle), std::sin(angle), 0.5 * r });
        }
    }
    const auto at = [k](int32_t r, int32_t i) { return r * k + i % k; };
    for (int32_t r = 0; r < 2; ++r) {
        for (int32_t i = 0; i < k; ++i)
            AddCorners(pair.sculpt, { at(r, i), at(r, i + 1), at(r + 1, i + 1), at(r + 1, i) });
    }
    std::vector<int32_t> bottom;
    std::vector<int32_t> top;
    for (int32_t i = 0; i < k; ++i) {
        bottom.push_back(at(0, k - 1 - i));
        top.push_back(at(2, i));
    }
    AddCorners(pair.sculpt, bottom);
    AddCorners(pair.sculpt, top);
    const int32_t points = 3 * k;
    for (int32_t copy = 0; copy < 3; ++copy) {
        for (int32_t v = 0; v < points; ++v)
            pair.uv.m_positions.Add(pair.sculpt.m_positions[v]);
    }
    const int32_t bands = 2 * k;
    AddUvFaces(pair, [&](int32_t f, int32_t c) {
        const int32_t v = pair.sculpt.m_cornerVertices[pair.sculpt.FirstCorner(f) + c];
        if (f >= bands)
            return (f - bands + 1) * points + v;
        // The closing quad's corners on the first column take the seam's copies.
        return f % k == k - 1 && v % k == 0 ? points + v : v;
    });
}

// m triangles around one vertex, which the UV file gives each triangle its own copy of.
void Fan(int32_t m, ShapePair& pair)
{
    pair.sculpt.m_positions.Add({ 0.0, 0.0, 0.0 });
    for (int32_t i = 0; i < m; ++i) {
        const double angle = 2.0 * kPi * i / m;
        pair.sculpt.m_positions.Add(
            { std::cos(angle), std::sin(angle), 0.1 * std::sin(3 * angle) });
    }
    for (int32_t i = 0; i < m; ++i)
        AddCorners(pair.sculpt, { 0, 1 + i, 1 + (i + 1) % m });
    for (int32_t v = 0; v <= m; ++v)
        pair.uv.m_positions.Add(pair.sculpt.m_positions[v]);
    for (int32_t i = 0; i < m; ++i)
        pair.uv.m_positions.Add({ 0.0, 0.0, 0.0 });
    AddUvFaces(pair, [&](int32_t f, int32_t c) {
        const int32_t v = pair.sculpt.m_cornerVertices[pair.sculpt.FirstCorner(f) + c];
        return v == 0 ? m + 1 + f : v;
    });
}

// One face over the points in order, and the UV file's copy of them moved by `shift`
// on each axis.
void OneFace(const std::vector<ObjPoint>& points, double shift, ShapePair& pair)
{
    std::vector<int32_t> corners;
    for (const ObjPoint& p : points) {
        corners.push_back(pair.sculpt.m_positions.Add(p));
        pair.uv.m_positions.Add({ p.x + shift, p.y - shift, p.z + shift });
    }
    AddCorners(pair.sculpt, corners);
    AddUvFaces(pair, [&](int32_t, int32_t c) { return corners[static_cast<std::size_t>(c)]; });
}

// A star of k points and k dents: concave, one face of 2k corners.
std::vector<ObjPoint> Star(int32_t k)
{
    std::vector<ObjPoint> points;
    for (int32_t i = 0; i < 2 * k; ++i) {
        const double angle = kPi * i / k;
        const double radius = i % 2 == 0 ? 1.0 : 0.4;
        points.push_back({ radius * std::cos(angle), radius * std::sin(angle), 0.0 });
    }
    return points;
}

TEST(PolyMatchTest, ShapesOfRealFiles)
{
    struct Case {
        const char* name;
        std::function<void(ShapePair&)> build;
        double tolerance;
        int32_t ambiguous;
    };
    const Case cases[] = {
        { "cylinder with 6-gon caps", [](ShapePair& p) { Cylinder(6, p); }, kPreserveTolerance, 0 },
        { "cylinder with 48-gon caps", [](ShapePair& p) { Cylinder(48, p); }, kPreserveTolerance,
            0 },
        { "cylinder with 300-gon caps", [](ShapePair& p) { Cylinder(300, p); }, kPreserveTolerance,
            0 },
        { "fan of 300 triangles", [](ShapePair& p) { Fan(300, p); }, kPreserveTolerance, 0 },
        { "nine corners", [](ShapePair& p) { OneFace(Star(4), 0.0, p); }, kPreserveTolerance, 0 },
        { "concave 80-gon, UVs moved within the tolerance",
            [](ShapePair& p) { OneFace(Star(40), 6e-5, p); }, kPreserveTolerance, 0 },
        { "concave 1000-gon", [](ShapePair& p) { OneFace(Star(500), 0.0, p); }, kPreserveTolerance,
            0 },
        // Corners 1 and 3 on one vertex: the face also lies on itself reversed about
        // corner 0, which swaps their UVs.
        { "face using one vertex twice",
            [](ShapePair& p) {
                p.sculpt.m_positions.Add({ 0, 0, 0 });
                p.sculpt.m_positions.Add({ 1, 0, 0 });
                p.sculpt.m_positions.Add({ 1, 1, 0 });
                AddCorners(p.sculpt, { 0, 1, 2, 1 });
                for (int32_t v = 0; v < 3; ++v)
                    p.uv.m_positions.Add(p.sculpt.m_positions[v]);
                AddUvFaces(p, [&](int32_t, int32_t c) { return p.sculpt.m_cornerVertices[c]; });
                p.uv.m_cornerTex[2] = 3;
                p.uv.m_texCoords.Add({ 9.0f, 9.0f });
            },
            kPreserveTolerance, 1 },
        { "coordinates near the double range",
            [](ShapePair& p) {
                OneFace({ { -1e308, 0, 0 }, { 1e308, 0, 0 }, { 0, 1e308, -1e308 } }, 0.0, p);
            },
            kPreserveTolerance, 0 },
        { "tolerance near the double range",
            [](ShapePair& p) {
                OneFace({ { -1e308, -1e308, 0 }, { 1e308, -1e308, 0 }, { 0, 1e308, 0 } }, 0.0, p);
            },
            1e308, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePair pair;
        c.build(pair);
        CPolyMatch match;
        MatchPolyFaces(pair.sculpt, pair.uv, c.tolerance, match);
        EXPECT_EQ(match.m_matched, pair.sculpt.FaceCount() - c.ambiguous);
        EXPECT_EQ(match.m_ambiguous, c.ambiguous);
        ExpectSameAsBrute(pair.sculpt, pair.uv, c.tolerance);
    }
}

// A grid large enough that both the searches and the matching run on two cores, with
// vertices that have several UV vertices near them in both halves: every corner takes
// the UV of the UV corner on its spot, matched in one go or in steps.
TEST(PolyMatchTest, LargeMeshOnTwoCores)
{
    constexpr int32_t kSide = 300;
    CPolyMesh sculpt;
    CPolyMesh uv;
    for (int32_t y = 0; y <= kSide; ++y) {
        for (int32_t x = 0; x <= kSide; ++x)
            sculpt.m_positions.Add({ x * 0.01, y * 0.01, 0.001 * ((x * y) % 7) });
    }
    // The UV file numbers its vertices backwards; every 997th vertex has a second copy,
    // moved within the tolerance, that the faces on it also use.
    const int32_t points = sculpt.m_positions.GetCount();
    for (int32_t v = points - 1; v >= 0; --v)
        uv.m_positions.Add(sculpt.m_positions[v]);
    std::vector<int32_t> copyOf(static_cast<std::size_t>(points), -1);
    for (int32_t v = 0; v < points; v += 997) {
        const ObjPoint p = sculpt.m_positions[v];
        copyOf[static_cast<std::size_t>(v)] = uv.m_positions.Add({ p.x + 4e-5, p.y, p.z - 4e-5 });
    }
    for (int32_t u = 0; u < uv.m_positions.GetCount(); ++u)
        uv.m_texCoords.Add({ static_cast<float>(u), 0.0f });
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const int32_t a = y * (kSide + 1) + x;
            AddCorners(sculpt, { a, a + 1, a + kSide + 2, a + kSide + 1 });
        }
    }
    // Each UV face starts at the sculpt face's third corner, its corners on a vertex with
    // a copy taking the copy in every other face.
    const auto uvVertex = [&](int32_t f, int32_t v) {
        const int32_t copy = copyOf[static_cast<std::size_t>(v)];
        return copy >= 0 && f % 2 == 0 ? copy : points - 1 - v;
    };
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
        std::vector<int32_t> corners;
        for (int32_t c = 0; c < 4; ++c)
            corners.push_back(uvVertex(f, sculpt.m_cornerVertices[4 * f + (c + 2) % 4]));
        AddCorners(uv, corners, corners);
    }
    ASSERT_GT(points, 1 << 16);

    CPolyMatch whole;
    MatchPolyFaces(sculpt, uv, kPreserveTolerance, whole);
    EXPECT_EQ(whole.m_matched, sculpt.FaceCount());
    EXPECT_EQ(whole.m_vertices.several, uv.m_positions.GetCount() - points);
    // The search shared by two threads, which may take its chunks in any interleaving.
    CPolyMatch stepped;
    const std::unique_ptr<CPolyFaceMatching> steps
        = PrepareInSteps(sculpt, uv, kPreserveTolerance, stepped, 2);
    ASSERT_NE(steps, nullptr);
    for (int32_t begin = 0; begin < sculpt.FaceCount(); begin += 4096)
        steps->MatchFaces(begin, std::min(sculpt.FaceCount(), begin + 4096));
    steps->Finish();
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
        for (int32_t c = 0; c < 4; ++c) {
            const int32_t want = uvVertex(f, sculpt.m_cornerVertices[4 * f + c]);
            ASSERT_EQ(MatchedTex(whole, sculpt, uv, f, c), want) << "face " << f << " corner " << c;
            ASSERT_EQ(MatchedTex(stepped, sculpt, uv, f, c), want) << "face " << f;
        }
    }
}

// Asked to stop at the matching's first report, the search ends at its next chunk, and the
// steps after it stop too.
TEST(PolyMatchTest, StepsStopAtTheNextChunkOfTheSearch)
{
    struct CStopAtMatch final : CConversionProgress {
        void Report(ConversionStage stage, double) noexcept override
        {
            if (stage == ConversionStage::kMatch)
                cancel.store(true);
        }
        std::atomic<bool> cancel { false };
    } sink;
    // Three chunks of vertices, each a UV vertex of its own.
    CPolyMesh sculpt;
    CPolyMesh uv;
    for (int32_t v = 0; v < 3 * kMeteredChunk; ++v) {
        sculpt.m_positions.Add({ v * 0.01, 0.0, 0.0 });
        uv.m_positions.Add({ v * 0.01, 0.0, 0.0 });
    }
    AddFace(sculpt, { 0, 1, 2 });
    AddFace(uv, { 0, 1, 2 }, { 0, 0, 0 });
    CProgressRelay relay({ &sink, &sink.cancel });
    relay.Report(ConversionStage::kReadSculpt, 1.0);
    relay.Report(ConversionStage::kReadUv, 1.0);
    CPolyMatch match;
    const CStageMeter meter(relay, ConversionStage::kMatch);
    std::unique_ptr<UvSide> uvSide = PrepareUvSide(uv, kPreserveTolerance);
    ASSERT_NE(uvSide, nullptr);
    EXPECT_EQ(SearchNearSpots(std::move(uvSide), sculpt, meter), nullptr);
    EXPECT_TRUE(sink.cancel.load());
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
