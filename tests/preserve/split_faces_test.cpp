#include "preserve/face_matcher.h"

#include "oracle/oracle.h"
#include "preserve/match.h"
#include "preserve/mesh.h"
#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using Cycle = std::vector<int32_t>;

void AddFace(CPolyMesh& mesh, const Cycle& vertices, const Cycle& tex)
{
    if (mesh.m_faceStarts.IsEmpty())
        mesh.m_faceStarts.Add(0);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        mesh.m_cornerVertices.Add(vertices[i]);
        mesh.m_cornerTex.Add(tex.empty() ? -1 : tex[i]);
    }
    mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
}

// Cuts `polygon` (corners in order) by non-crossing diagonals into pieces: each piece
// cut again at random, down to triangles or not.
void Cut(Lehmer& rng, const Cycle& polygon, bool toTriangles, std::vector<Cycle>& pieces)
{
    const auto n = static_cast<int32_t>(polygon.size());
    if (n == 3 || (!toTriangles && !pieces.empty() && rng.Chance(40))) {
        pieces.push_back(polygon);
        return;
    }
    // A diagonal from corner i to corner j, two or more steps on.
    const int32_t i = rng.Below(n);
    const int32_t j = (i + 2 + rng.Below(n - 3)) % n;
    Cycle a;
    Cycle b;
    for (int32_t k = i;; k = (k + 1) % n) {
        a.push_back(polygon[static_cast<std::size_t>(k)]);
        if (k == j)
            break;
    }
    for (int32_t k = j;; k = (k + 1) % n) {
        b.push_back(polygon[static_cast<std::size_t>(k)]);
        if (k == i)
            break;
    }
    Cut(rng, a, toTriangles, pieces);
    Cut(rng, b, toTriangles, pieces);
}

Cycle Turned(Lehmer& rng, Cycle cycle, bool reversed)
{
    if (reversed)
        std::reverse(cycle.begin(), cycle.end());
    std::rotate(
        cycle.begin(), cycle.begin() + rng.Below(static_cast<int32_t>(cycle.size())), cycle.end());
    return cycle;
}

// Totals over many pairs, to show that they reach every outcome.
struct SplitOutcomes {
    int32_t split = 0;
    int32_t ambiguous = 0;
    int32_t open = 0;
};

// A grid of quads, some merged into hexagons, some cut into triangles by the sculpt itself,
// and as the UV file has them: whole, cut by a package in every way, partly cut, cut with a
// seam through the face, with a piece another face also takes, a piece lost, doubled, turned
// over or without UVs, an inner edge another face shares, or missing altogether.
void MakeSplitPair(Lehmer& rng, double tolerance, CPolyMesh& sculpt, CPolyMesh& uv)
{
    const int32_t w = 2 + rng.Below(4);
    const int32_t h = 2 + rng.Below(3);
    const auto at = [w](int32_t x, int32_t y) { return y * (w + 1) + x; };
    for (int32_t y = 0; y <= h; ++y) {
        for (int32_t x = 0; x <= w; ++x)
            sculpt.m_positions.Add({ x * 1.0, y * 1.0, rng.Below(5) * 0.1 });
    }
    // The UV file's vertices: the sculpt's, each moved a little within the tolerance, in
    // another order, with one texture coordinate each.
    const int32_t points = sculpt.m_positions.GetCount();
    std::vector<int32_t> uvOf(static_cast<std::size_t>(points));
    for (int32_t v = 0; v < points; ++v)
        uvOf[static_cast<std::size_t>(v)] = v;
    for (int32_t v = points - 1; v > 0; --v)
        std::swap(
            uvOf[static_cast<std::size_t>(v)], uvOf[static_cast<std::size_t>(rng.Below(v + 1))]);
    uv.m_positions.SetSize(points);
    uv.m_texCoords.SetSize(points);
    const double jitter = rng.Chance(50) ? tolerance * 0.4 : 0.0;
    for (int32_t v = 0; v < points; ++v) {
        ObjPoint p = sculpt.m_positions[v];
        p.x += rng.Chance(50) ? jitter : -jitter;
        uv.m_positions[uvOf[static_cast<std::size_t>(v)]] = p;
        uv.m_texCoords[uvOf[static_cast<std::size_t>(v)]]
            = { static_cast<float>(p.x / 8), static_cast<float>(p.y / 8) };
    }
    const auto uvCycle = [&](const Cycle& cycle) {
        Cycle out;
        for (const int32_t v : cycle)
            out.push_back(uvOf[static_cast<std::size_t>(v)]);
        return out;
    };
    // A copy of UV vertex u on the same spot, with UVs of its own that are the same or
    // (a seam) not.
    const auto seamCopy = [&](int32_t u, bool sameUv) {
        const ObjPoint spot = uv.m_positions[u];
        const int32_t copy = uv.m_positions.Add(spot);
        ObjUV t = uv.m_texCoords[u];
        if (!sameUv)
            (rng.Chance(50) ? t.u : t.v) += 0.5f;
        uv.m_texCoords.Add(t);
        return copy;
    };
    std::vector<Cycle> faces;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const Cycle quad { at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1) };
            if (x + 1 < w && rng.Chance(25)) {
                faces.push_back({ at(x, y), at(x + 1, y), at(x + 2, y), at(x + 2, y + 1),
                    at(x + 1, y + 1), at(x, y + 1) });
                ++x;
            } else if (rng.Chance(10)) {
                faces.push_back({ quad[0], quad[1], quad[2] });
                faces.push_back({ quad[0], quad[2], quad[3] });
            } else {
                faces.push_back(quad);
            }
        }
    }
    for (const Cycle& face : faces) {
        AddFace(sculpt, Turned(rng, face, rng.Chance(10)), {});
        const Cycle corners = uvCycle(face);
        const int32_t way = rng.Below(100);
        if (way < 25 || corners.size() == 3) {
            const Cycle whole = Turned(rng, corners, rng.Chance(30));
            AddFace(uv, whole, whole);
            continue;
        }
        if (way < 32)
            continue;
        std::vector<Cycle> pieces;
        Cut(rng, corners, rng.Chance(60), pieces);
        const bool reversed = rng.Chance(30);
        const int32_t change = rng.Below(100);
        const int32_t which = rng.Below(static_cast<int32_t>(pieces.size()));
        for (int32_t p = 0; p < static_cast<int32_t>(pieces.size()); ++p) {
            Cycle piece = pieces[static_cast<std::size_t>(p)];
            const bool chosen = p == which;
            if (chosen && change < 5)
                continue;
            if (chosen && change < 15) {
                const std::size_t c
                    = static_cast<std::size_t>(rng.Below(static_cast<int32_t>(piece.size())));
                piece[c] = seamCopy(piece[c], change < 10);
            }
            if (chosen && change >= 31 && change < 34 && piece.size() >= 4)
                piece[1] = piece[3]; // degenerate: one corner twice
            bool pieceReversed = reversed;
            if (chosen && change >= 15 && change < 18)
                pieceReversed = !pieceReversed;
            piece = Turned(rng, piece, pieceReversed);
            const bool untextured = chosen && change >= 18 && change < 21;
            AddFace(uv, piece, untextured ? Cycle {} : piece);
            if (chosen && change >= 21 && change < 24)
                AddFace(uv, piece, piece);
            if (chosen && change >= 24 && change < 28 && piece.size() >= 3) {
                // Another face on an edge of the piece, reaching to a vertex elsewhere: on
                // an inner edge, the pieces no longer make up the face alone.
                const Cycle other { piece[0], piece[1],
                    uvOf[static_cast<std::size_t>(rng.Below(points))] };
                AddFace(uv, other, other);
            }
            if (chosen && change >= 28 && change < 31 && piece.size() == 3) {
                // The sculpt has a face on this piece too, which takes it whole.
                Cycle own;
                for (const int32_t u : piece)
                    own.push_back(static_cast<int32_t>(
                        std::find(uvOf.begin(), uvOf.end(), u) - uvOf.begin()));
                if (std::all_of(own.begin(), own.end(), [&](int32_t v) { return v < points; }))
                    AddFace(sculpt, own, {});
            }
        }
    }
}

void ExpectSameAsBrute(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, SplitOutcomes& outcomes)
{
    CPolyMatch fast;
    CPolyMatch brute;
    MatchPolyFaces(sculpt, uv, tolerance, fast);
    MatchPolyFacesBrute(sculpt, uv, tolerance, brute);
    MatchSplitFacesBrute(sculpt, uv, tolerance, brute);
    ASSERT_EQ(fast.m_faces.GetCount(), brute.m_faces.GetCount());
    for (int32_t f = 0; f < brute.m_faces.GetCount(); ++f) {
        ASSERT_EQ(fast.m_faces[f].pairing, brute.m_faces[f].pairing) << "face " << f;
        ASSERT_EQ(fast.m_faces[f].uvFace, brute.m_faces[f].uvFace) << "face " << f;
        for (int32_t c = 0; c < sculpt.CornerCount(f); ++c)
            ASSERT_EQ(MatchedTex(fast, sculpt, uv, f, c), MatchedTex(brute, sculpt, uv, f, c))
                << "face " << f << " corner " << c;
        outcomes.split += brute.m_faces[f].pairing == kPairingSplit ? 1 : 0;
        outcomes.ambiguous += brute.m_faces[f].pairing == kPairingAmbiguous
                && sculpt.CornerCount(f) != uv.CornerCount(brute.m_faces[f].uvFace)
            ? 1
            : 0;
        outcomes.open += brute.m_faces[f].pairing == kPairingNone ? 1 : 0;
    }
    EXPECT_EQ(fast.m_matched, brute.m_matched);
    EXPECT_EQ(fast.m_ambiguous, brute.m_ambiguous);
    EXPECT_EQ(fast.m_splitFaces, brute.m_splitFaces);
    EXPECT_EQ(fast.m_unusedUvFaces, brute.m_unusedUvFaces);

    // In uneven ranges on two threads at once, the same to the last count.
    CPolyMatch stepped;
    const std::unique_ptr<CPolyFaceMatching> steps
        = CPolyFaceMatching::Prepare(sculpt, uv, tolerance, stepped);
    ASSERT_NE(steps, nullptr);
    const int32_t faces = sculpt.FaceCount();
    const auto ranges = [&](int32_t from, int32_t to) {
        for (int32_t begin = from, size = 1; begin < to; begin += size, size = size % 5 + 1)
            steps->MatchFaces(begin, std::min(to, begin + size));
    };
    std::thread second(ranges, faces / 2, faces);
    ranges(0, faces / 2);
    second.join();
    ASSERT_TRUE(steps->Finish());
    for (int32_t f = 0; f < faces; ++f) {
        ASSERT_EQ(stepped.m_faces[f].pairing, fast.m_faces[f].pairing) << "face " << f;
        for (int32_t c = 0; c < sculpt.CornerCount(f); ++c)
            ASSERT_EQ(MatchedTex(stepped, sculpt, uv, f, c), MatchedTex(fast, sculpt, uv, f, c));
    }
    EXPECT_EQ(stepped.m_matched, fast.m_matched);
    EXPECT_EQ(stepped.m_unusedUvFaces, fast.m_unusedUvFaces);
}

TEST(SplitFacesTest, SameAsThePlainRuleOnRandomSplits)
{
    Lehmer rng(29);
    SplitOutcomes outcomes;
    for (int trial = 0; trial < 400; ++trial) {
        CPolyMesh sculpt;
        CPolyMesh uv;
        MakeSplitPair(rng, kPreserveTolerance, sculpt, uv);
        SCOPED_TRACE(trial);
        ExpectSameAsBrute(sculpt, uv, kPreserveTolerance, outcomes);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(outcomes.split, 100);
    EXPECT_GT(outcomes.ambiguous, 5);
    EXPECT_GT(outcomes.open, 50);
}

} // namespace

namespace {

struct SmallCase {
    const char* name;
    // The UV faces, by corners of the hexagon.
    std::vector<Cycle> uvFaces;
    int32_t pairing;
    // Whether the sculpt's last corner stands where the one before does.
    bool pinched = false;
    int32_t corners = 6;
};

// Pillows (a triangle and its reverse) on corners of an 18-gon no two of which are
// neighbours, as many as its corners allow: every edge inner and paired, none the face's.
std::vector<Cycle> Pillows()
{
    std::vector<Cycle> faces;
    for (const Cycle& t : std::vector<Cycle> { { 0, 6, 12 }, { 2, 8, 14 }, { 4, 10, 16 },
             { 1, 7, 13 }, { 3, 9, 15 }, { 5, 11, 17 }, { 0, 4, 8 }, { 1, 5, 9 } }) {
        faces.push_back(t);
        faces.push_back({ t[2], t[1], t[0] });
    }
    return faces;
}

const SmallCase kSmallCases[] = {
    { "FanFromOneCorner", { { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 4 }, { 0, 4, 5 } }, kPairingSplit },
    { "TwoQuads", { { 3, 4, 5, 0 }, { 0, 1, 2, 3 } }, kPairingSplit },
    { "TurnedOverAsAWhole", { { 2, 1, 0 }, { 5, 4, 3, 2, 0 } }, kPairingSplit },
    { "OneTurnedOver", { { 2, 1, 0 }, { 0, 2, 3, 4, 5 } }, kPairingNone },
    { "APieceMissing", { { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 4 } }, kPairingNone },
    { "PiecesClosedOnThemselves", { { 0, 2, 4 }, { 0, 4, 2 }, { 1, 3, 5 }, { 1, 5, 3 } },
        kPairingNone },
    { "TwoCornersOnOneSpot", { { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 4 } }, kPairingNone, true },
    { "LongFaceOfPiecesClosedOnThemselves", Pillows(), kPairingNone, false, 18 },
    { "EveryPieceThreeTimes",
        { { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 4 }, { 0, 4, 5 }, { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 4 },
            { 0, 4, 5 }, { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 4 }, { 0, 4, 5 } },
        kPairingNone },
    // A face written twice, front and back, cut along both diagonals: no way round is the one.
    { "BothWaysRound", { { 0, 1, 2 }, { 0, 2, 3 }, { 3, 2, 1 }, { 0, 3, 1 } }, kPairingAmbiguous,
        false, 4 },
};

class SplitRulesTest : public testing::TestWithParam<SmallCase> { };

TEST_P(SplitRulesTest, TakesUvsOnlyWhenThePiecesMakeItUp)
{
    const SmallCase& c = GetParam();
    CPolyMesh sculpt;
    CPolyMesh uv;
    Cycle face;
    for (int32_t i = 0; i < c.corners; ++i) {
        const double angle = i * 6.283185307179586 / c.corners;
        const ObjPoint p { std::cos(angle), std::sin(angle), 0 };
        const ObjPoint at = c.pinched && i == c.corners - 1 ? sculpt.m_positions[i - 1] : p;
        sculpt.m_positions.Add(at);
        uv.m_positions.Add(sculpt.m_positions[i]);
        uv.m_texCoords.Add({ static_cast<float>(i) / 32, 0.5f });
        face.push_back(i);
    }
    AddFace(sculpt, face, {});
    for (const Cycle& piece : c.uvFaces)
        AddFace(uv, piece, piece);
    CPolyMatch match;
    MatchPolyFaces(sculpt, uv, kPreserveTolerance, match);
    EXPECT_EQ(match.m_faces[0].pairing, c.pairing);
    for (int32_t corner = 0; corner < c.corners; ++corner)
        EXPECT_EQ(
            MatchedTex(match, sculpt, uv, 0, corner), c.pairing == kPairingSplit ? corner : -1);
}

INSTANTIATE_TEST_SUITE_P(Faces, SplitRulesTest, testing::ValuesIn(kSmallCases),
    [](const testing::TestParamInfo<SmallCase>& row) { return std::string(row.param.name); });

} // namespace

// A grid triangulated throughout, matched in one range (whose open faces are shared over
// several cores) and in ranges of a few faces: the same faces, corners and counts.
namespace {

TEST(SplitFacesTest, ManyOpenFacesOnSeveralCoresAsOneByOne)
{
    constexpr int32_t kSide = 80;
    CPolyMesh sculpt;
    CPolyMesh uv;
    for (int32_t y = 0; y <= kSide; ++y) {
        for (int32_t x = 0; x <= kSide; ++x) {
            sculpt.m_positions.Add({ x * 1.0, y * 1.0, (x * y % 7) * 0.1 });
            uv.m_positions.Add({ x * 1.0, y * 1.0, (x * y % 7) * 0.1 });
            uv.m_texCoords.Add({ static_cast<float>(x) / 100, static_cast<float>(y) / 100 });
        }
    }
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const int32_t a = y * (kSide + 1) + x;
            const Cycle quad { a, a + 1, a + kSide + 2, a + kSide + 1 };
            AddFace(sculpt, quad, {});
            const Cycle first = (x + y) % 2 == 0 ? Cycle { quad[0], quad[1], quad[2] }
                                                 : Cycle { quad[1], quad[2], quad[3] };
            const Cycle second = (x + y) % 2 == 0 ? Cycle { quad[0], quad[2], quad[3] }
                                                  : Cycle { quad[1], quad[3], quad[0] };
            AddFace(uv, first, first);
            AddFace(uv, second, second);
        }
    }
    CPolyMatch whole;
    MatchPolyFaces(sculpt, uv, kPreserveTolerance, whole);
    EXPECT_EQ(whole.m_splitFaces, kSide * kSide);
    CPolyMatch oneByOne;
    const std::unique_ptr<CPolyFaceMatching> steps
        = CPolyFaceMatching::Prepare(sculpt, uv, kPreserveTolerance, oneByOne);
    ASSERT_NE(steps, nullptr);
    for (int32_t f = 0; f < sculpt.FaceCount(); f += 3)
        steps->MatchFaces(f, std::min(sculpt.FaceCount(), f + 3));
    ASSERT_TRUE(steps->Finish());
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
        ASSERT_EQ(whole.m_faces[f].pairing, oneByOne.m_faces[f].pairing) << "face " << f;
        for (int32_t c = 0; c < 4; ++c)
            ASSERT_EQ(MatchedTex(whole, sculpt, uv, f, c), MatchedTex(oneByOne, sculpt, uv, f, c));
    }
    EXPECT_EQ(whole.m_matched, oneByOne.m_matched);
    EXPECT_EQ(whole.m_unusedUvFaces, 0);
    EXPECT_EQ(oneByOne.m_unusedUvFaces, 0);
}

} // namespace
