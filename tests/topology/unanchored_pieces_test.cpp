// Pieces with no anchor, and the transform of models whose principal axes do not decide
// it, on random pairs written as files and read back as the conversion reads them.
#include "topology/unanchored_pieces.h"

#include "oracle/oracle.h"
#include "preserve/face_matcher.h"
#include "support/indexed_vector.h"
#include "support/lehmer.h"
#include "support/read_support.h"
#include "support/test_support.h"
#include "topology/follow_mesh.h"
#include "topology/mesh_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// How a piece of the sculpt lies against its UV twin.
enum class Motion { kStays, kNudged, kFar, kBetween };

struct PieceStyle {
    const char* name;
    // Pieces drawn (copies count as one each).
    int32_t pieces;
    // Copies of the first piece, side by side, 12 units apart.
    int32_t copies;
    // Flat quad grids, which the walk can lay on themselves turned (and turned back).
    bool symmetric;
    // In percent: cells left out of both files, faces the UV file lacks, UV faces
    // without texture references, triangles and hexagons among the quads.
    int32_t holes;
    int32_t uvLacks;
    int32_t untextured;
    int32_t mixed;
    // What each piece does: the first `moved` pieces move this way, the rest stay.
    Motion motion;
    int32_t moved;
    // The whole sculpt turned, scaled and shifted, mirrored on odd seeds.
    bool turned;
};

struct DrawnFace {
    std::vector<int32_t> vertices;
    int32_t piece;
    bool inUv = true;
    bool textured = true;
};

struct PiecePair {
    std::string sculptText;
    std::string uvText;
    // Per sculpt face in file order, the UV face (in file order) drawn from the same face
    // or -1, and its piece; per vertex of each file, the drawn point.
    CIndexed<int32_t> truth;
    CIndexed<int32_t> facePiece;
    CIndexed<int32_t> sculptOrigin;
    CIndexed<int32_t> uvOrigin;
    // Per piece: whether it moved, and whether the UV file has every face of it, textured.
    CIndexed<Motion> motions;
    CIndexed<bool> intact;
};

std::string Point(const ObjPoint& p)
{
    // Six decimals as packages write them; far out, where those would be hundreds of
    // digits, every digit that counts.
    const bool far = std::max({ std::fabs(p.x), std::fabs(p.y), std::fabs(p.z) }) > 1e15;
    char text[96];
    std::snprintf(
        text, sizeof text, far ? "v %.17g %.17g %.17g\n" : "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
    return text;
}

// Rz(a) Rx(b) Rz(c), mirrored in x when `mirrored`.
void Rotation(double a, double b, double c, bool mirrored, double (&r)[9])
{
    const double z1[9] = { std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1 };
    const double x[9] = { 1, 0, 0, 0, std::cos(b), -std::sin(b), 0, std::sin(b), std::cos(b) };
    const double z2[9] = { std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1 };
    double t[9] = {};
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            for (int32_t k = 0; k < 3; ++k)
                t[3 * i + j] += z1[3 * i + k] * x[3 * k + j];
        }
    }
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            r[3 * i + j] = 0.0;
            for (int32_t k = 0; k < 3; ++k)
                r[3 * i + j] += t[3 * i + k] * z2[3 * k + j];
            if (mirrored && j == 0)
                r[3 * i + j] = -r[3 * i + j];
        }
    }
}

ObjPoint Turn(const double (&r)[9], double scale, const ObjPoint& p, const ObjPoint& shift)
{
    return { scale * (r[0] * p.x + r[1] * p.y + r[2] * p.z) + shift.x,
        scale * (r[3] * p.x + r[4] * p.y + r[5] * p.z) + shift.y,
        scale * (r[6] * p.x + r[7] * p.y + r[8] * p.z) + shift.z };
}

void DrawPiecePair(Lehmer& rng, const PieceStyle& style, bool mirrored, PiecePair& pair)
{
    CIndexed<ObjPoint> points;
    CIndexed<int32_t> pointPiece;
    CIndexed<DrawnFace> faces;
    // One shape for all copies: cell by cell, left out, quad, two triangles or a hexagon.
    const auto draw = [&](int32_t piece, int32_t w, int32_t h, double x0, double y0,
                          const CIndexed<int32_t>& cells, const CIndexed<double>& bumps) {
        const auto base = static_cast<int32_t>(points.size());
        for (int32_t j = 0; j <= h; ++j) {
            for (int32_t i = 0; i <= w; ++i) {
                points.push_back({ x0 + i, y0 + j, bumps[j * (w + 1) + i] });
                pointPiece.push_back(piece);
            }
        }
        const auto at = [&](int32_t i, int32_t j) { return base + j * (w + 1) + i; };
        for (int32_t j = 0; j < h; ++j) {
            for (int32_t i = 0; i < w; ++i) {
                const int32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1),
                              d = at(i, j + 1);
                switch (cells[j * w + i]) {
                case 0:
                    break;
                case 1:
                    faces.push_back({ { a, b, c, d }, piece });
                    break;
                case 2:
                    faces.push_back({ { a, b, c }, piece });
                    faces.push_back({ { a, c, d }, piece });
                    break;
                default:
                    faces.push_back({ { a, b, at(i + 2, j), at(i + 2, j + 1), c, d }, piece });
                    ++i;
                }
            }
        }
    };
    int32_t piece = 0;
    for (int32_t p = 0; p < style.pieces; ++p) {
        const int32_t w = 2 + rng.Below(4);
        const int32_t h = 1 + rng.Below(3);
        CIndexed<int32_t> cells(static_cast<std::size_t>(w * h), 1);
        CIndexed<double> bumps(static_cast<std::size_t>((w + 1) * (h + 1)), 0.0);
        if (!style.symmetric) {
            for (int32_t k = 0; k < w * h; ++k) {
                const bool last = k % w == w - 1;
                cells[k] = rng.Chance(style.holes) ? 0
                    : rng.Chance(style.mixed)      ? (last || rng.Chance(50) ? 2 : 3)
                                                   : 1;
                if (cells[k] == 3)
                    cells[++k] = 1;
            }
            for (double& z : bumps)
                z = 0.1 * rng.Below(10);
        }
        const int32_t copies = p == 0 ? std::max(style.copies, 1) : 1;
        for (int32_t c = 0; c < copies; ++c)
            draw(piece, w, h, 12.0 * piece, 0.0, cells, bumps), ++piece;
    }
    const auto pieceCount = static_cast<int32_t>(piece);
    for (DrawnFace& face : faces) {
        face.inUv = !rng.Chance(style.uvLacks);
        face.textured = !rng.Chance(style.untextured);
    }
    pair.motions.assign(static_cast<std::size_t>(pieceCount), Motion::kStays);
    pair.intact.assign(static_cast<std::size_t>(pieceCount), true);
    for (int32_t p = 0; p < std::min(style.moved, pieceCount); ++p)
        pair.motions[p] = style.motion;
    for (const DrawnFace& face : faces)
        pair.intact[face.piece] = pair.intact[face.piece] && face.inUv && face.textured;

    // The UV file as drawn, a texture coordinate for each corner.
    std::string& uvText = pair.uvText;
    for (const ObjPoint& p : points)
        uvText += Point(p);
    pair.uvOrigin.clear();
    for (std::size_t v = 0; v < points.size(); ++v)
        pair.uvOrigin.push_back(static_cast<int32_t>(v));
    CIndexed<int32_t> uvNumber(faces.size(), -1);
    int32_t uvFaces = 0;
    int32_t texCoords = 0;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].inUv)
            continue;
        std::string line = "f";
        for (const int32_t v : faces[f].vertices) {
            char text[48];
            if (faces[f].textured) {
                std::snprintf(text, sizeof text, "vt %d.5 %zu.25\n", texCoords % 97, f);
                uvText += text;
                std::snprintf(text, sizeof text, " %d/%d", v + 1, ++texCoords);
            } else {
                std::snprintf(text, sizeof text, " %d", v + 1);
            }
            line += text;
        }
        uvText += line + "\n";
        uvNumber[f] = uvFaces++;
    }

    // The sculpt: each piece moved as drawn, the whole turned, vertices renumbered, faces
    // shuffled and turned.
    CIndexed<ObjPoint> nudges(static_cast<std::size_t>(pieceCount));
    for (ObjPoint& n : nudges)
        n = { 0.1 + 0.02 * rng.Below(10), -0.15 + 0.01 * rng.Below(10), 0.05 * rng.Below(4) };
    double r[9];
    Rotation(0.1 * rng.Below(63), 0.1 * rng.Below(31), 0.1 * rng.Below(63), mirrored, r);
    const double scale = 0.5 + 0.25 * rng.Below(10);
    const ObjPoint shift { 3.0 - rng.Below(7), 1.0 * rng.Below(5), -2.0 };
    const auto points2 = static_cast<int32_t>(points.size());
    CIndexed<int32_t> renumber(static_cast<std::size_t>(points2));
    for (int32_t v = 0; v < points2; ++v)
        renumber[v] = v;
    for (int32_t v = points2 - 1; v > 0; --v)
        std::swap(renumber[v], renumber[rng.Below(v + 1)]);
    CIndexed<ObjPoint> sculptPoints(static_cast<std::size_t>(points2));
    pair.sculptOrigin.assign(static_cast<std::size_t>(points2), -1);
    for (int32_t v = 0; v < points2; ++v) {
        ObjPoint p = points[v];
        const Motion motion = pair.motions[pointPiece[v]];
        const ObjPoint& n = nudges[pointPiece[v]];
        if (motion == Motion::kNudged)
            p = { p.x + n.x, p.y + n.y, p.z + n.z };
        else if (motion == Motion::kFar)
            p = { p.x + 40.0 * pointPiece[v], p.y + 300.0, p.z - 7.0 * pointPiece[v] };
        else if (motion == Motion::kBetween)
            p = { p.x + 6.0, p.y, p.z + 0.3 * (pointPiece[v] + 1) };
        if (style.turned)
            p = Turn(r, scale, p, shift);
        sculptPoints[renumber[v]] = p;
        pair.sculptOrigin[renumber[v]] = v;
    }
    for (const ObjPoint& p : sculptPoints)
        pair.sculptText += Point(p);
    CIndexed<int32_t> order(faces.size());
    for (std::size_t f = 0; f < order.size(); ++f)
        order[f] = static_cast<int32_t>(f);
    for (std::size_t f = order.size(); f > 1; --f)
        std::swap(order[f - 1], order[rng.Below(static_cast<int32_t>(f))]);
    for (const int32_t f : order) {
        std::vector<int32_t> v;
        for (const int32_t drawn : faces[f].vertices)
            v.push_back(renumber[drawn]);
        std::rotate(v.begin(), v.begin() + rng.Below(static_cast<int32_t>(v.size())), v.end());
        if (rng.Chance(50))
            std::reverse(v.begin(), v.end());
        std::string line = "f";
        for (const int32_t x : v)
            line += " " + std::to_string(x + 1);
        pair.sculptText += line + "\n";
        pair.truth.push_back(uvNumber[f]);
        pair.facePiece.push_back(faces[f].piece);
    }
}

// Whether sculpt face f takes its true UV face with its corners on the same drawn points.
bool TakesTruth(const PiecePair& pair, const CPolyMesh& sculpt, const CPolyMesh& uv,
    const PolyFaceMatch& with, int32_t f)
{
    if (with.uvFace != pair.truth[f])
        return false;
    const int32_t n = sculpt.CornerCount(f);
    for (int32_t c = 0; c < n; ++c) {
        const int32_t s = sculpt.m_cornerVertices[sculpt.FirstCorner(f) + c];
        const int32_t u
            = uv.m_cornerVertices[uv.FirstCorner(with.uvFace) + PairedCorner(with.pairing, c, n)];
        if (pair.uvOrigin[u] != pair.sculptOrigin[s])
            return false;
    }
    return true;
}

// The match up to the pieces' step, as FollowMesh makes it: by position, under its
// transform where few matched so, and through the mesh.
void MatchBeforePieces(
    const CPolyMesh& sculpt, CPolyMesh& uv, const TopologyOutcome& followed, CPolyMatch& match)
{
    MatchPolyFaces(sculpt, uv, kPreserveTolerance, match);
    CArray<FaceSource> sources;
    sources.SetSize(sculpt.FaceCount());
    if (followed.transformFound) {
        CIndexed<ObjPoint> kept(
            uv.m_positions.GetData(), uv.m_positions.GetData() + uv.m_positions.GetCount());
        for (int32_t v = 0; v < uv.m_positions.GetCount(); ++v)
            uv.m_positions[v] = followed.transform.Apply(kept[v]);
        CPolyMatch under;
        MatchPolyFaces(sculpt, uv, kPreserveTolerance, under);
        for (int32_t v = 0; v < uv.m_positions.GetCount(); ++v)
            uv.m_positions[v] = kept[v];
        for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
            if (match.m_faces[f].pairing == kPairingNone
                && under.m_faces[f].pairing != kPairingNone)
                match.m_faces[f] = under.m_faces[f];
        }
    }
    WalkMesh(sculpt, uv, match, sources);
}

class UnanchoredPiecesTest : public testing::TestWithParam<PieceStyle> { };

// Against the plain reference, and against the drawing: a face that takes UVs takes its own
// UV face with its own corners, a piece that moved a little with all its faces in the UV
// file is found whole, and a flat grid moved far is never guessed.
TEST_P(UnanchoredPiecesTest, TakesTheClearlyNearestPieceAndNeverGuesses)
{
    const PieceStyle& style = GetParam();
    int32_t found = 0;
    int32_t ambiguous = 0;
    // Turned as a whole, the pair is matched under the transform, save where the piece
    // that moved on its own is most of the model, or another candidate lays a part of it
    // otherwise (identical copies, or corners that meet by chance on these grids): then
    // no transform is taken.
    int32_t transforms = 0;
    for (int32_t seed = 1; seed <= 60; ++seed) {
        Lehmer rng(seed * 104729 + style.pieces);
        PiecePair pair;
        DrawPiecePair(rng, style, seed % 2 == 1, pair);
        ScratchDir dir;
        WriteBytes(dir.File("sculpt.obj"), pair.sculptText);
        WriteBytes(dir.File("uv.obj"), pair.uvText);
        CPolyMesh sculpt;
        CPolyMesh uv;
        CPolyMatch match;
        ASSERT_TRUE(ReadAndMatchPolyPair(
            dir.File("sculpt.obj"), dir.File("uv.obj"), kPreserveTolerance, sculpt, uv, match));
        TopologyOutcome followed;
        ASSERT_TRUE(FollowMesh(sculpt, uv, kPreserveTolerance, match, followed));
        const std::string where = std::string(style.name) + " seed " + std::to_string(seed);
        transforms += followed.transformFound ? 1 : 0;

        // The step alone, fast and plain, from what the steps before it left.
        CPolyMatch fast;
        MatchBeforePieces(sculpt, uv, followed, fast);
        CPolyMatch slow;
        slow.m_faces.SetSize(fast.m_faces.GetCount());
        for (int32_t f = 0; f < fast.m_faces.GetCount(); ++f)
            slow.m_faces[f] = fast.m_faces[f];
        CArray<FaceSource> sources;
        sources.SetSize(sculpt.FaceCount());
        CMeshPieces pieces(sculpt, uv);
        const SimilarityTransform* transform
            = followed.transformFound ? &followed.transform : nullptr;
        ASSERT_TRUE(MatchUnanchoredPieces(sculpt, uv, transform, pieces, fast, sources));
        CIndexed<bool> byPieces;
        MatchUnanchoredBrute(sculpt, uv, transform, slow, byPieces);
        ASSERT_EQ(fast.m_matched, slow.m_matched) << where;
        ASSERT_EQ(fast.m_ambiguous, slow.m_ambiguous) << where;
        for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
            ASSERT_EQ(fast.m_faces[f].uvFace, slow.m_faces[f].uvFace) << where << " face " << f;
            ASSERT_EQ(fast.m_faces[f].pairing, slow.m_faces[f].pairing) << where << " face " << f;
            ASSERT_EQ(sources[f] == FaceSource::kMesh, byPieces[f]) << where << " face " << f;
            // FollowMesh takes the same step.
            ASSERT_EQ(match.m_faces[f].uvFace, fast.m_faces[f].uvFace) << where << " face " << f;
            ASSERT_EQ(match.m_faces[f].pairing, fast.m_faces[f].pairing) << where << " face " << f;
        }

        for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
            const PolyFaceMatch with = match.m_faces[f];
            const int32_t piece = pair.facePiece[f];
            const Motion motion = pair.motions[piece];
            if (with.pairing >= 0) {
                EXPECT_TRUE(TakesTruth(pair, sculpt, uv, with, f))
                    << where << " face " << f << " source " << static_cast<int>(followed.sources[f])
                    << " transform " << followed.transformFound << " piece " << piece << " motion "
                    << static_cast<int>(motion) << " truth " << pair.truth[f] << " took "
                    << with.uvFace;
            }
            if (motion == Motion::kNudged && pair.intact[piece] && style.holes == 0
                && (!style.turned || followed.transformFound)) {
                EXPECT_GE(with.pairing, 0) << where << " face " << f;
            }
            if (motion == Motion::kFar && style.symmetric) {
                EXPECT_EQ(with.pairing, kPairingAmbiguous) << where << " face " << f;
            }
            found += byPieces[f] ? 1 : 0;
            ambiguous += with.pairing == kPairingAmbiguous ? 1 : 0;
        }
    }
    if (style.motion == Motion::kNudged) {
        EXPECT_GT(found, 0) << style.name;
    }
    if (style.motion == Motion::kBetween || (style.symmetric && style.motion == Motion::kFar)) {
        EXPECT_GT(ambiguous, 0) << style.name;
    }
    if (style.turned) {
        EXPECT_GT(transforms * 3, 60) << style.name;
    }
    std::printf("%s: %d faces found by their piece, %d ambiguous, %d transforms\n", style.name,
        found, ambiguous, transforms);
}

// clang-format off
const PieceStyle kPieceStyles[] = {
    //  name              pieces copies sym   holes lack untex mixed motion            moved turned
    { "nudged",              3,    1, false,    0,   0,    0,   30, Motion::kNudged,   2, false },
    { "one_moved",           4,    1, false,    0,   0,    0,   30, Motion::kNudged,   1, false },
    { "far",                 3,    1, false,    0,   0,    0,   40, Motion::kFar,      2, false },
    { "symmetric_far",       2,    1, true,     0,   0,    0,    0, Motion::kFar,      2, false },
    { "symmetric_nudged",    2,    1, true,     0,   0,    0,    0, Motion::kNudged,   2, false },
    { "copies_nudged",       2,    3, false,    0,   0,    0,   30, Motion::kNudged,   3, false },
    { "copies_between",      1,    3, false,    0,   0,    0,   30, Motion::kBetween,  3, false },
    { "holes",               3,    1, false,   15,  10,   10,   30, Motion::kNudged,   3, false },
    { "turned",              4,    1, false,    0,   0,    0,   30, Motion::kNudged,   1, true  },
    { "turned_copies",       3,    2, false,   10,   0,    5,   30, Motion::kNudged,   2, true  },
    { "holed_copies",        3,    2, false,   15,   0,   10,   30, Motion::kNudged,   3, false },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Pairs, UnanchoredPiecesTest, testing::ValuesIn(kPieceStyles),
    [](const testing::TestParamInfo<PieceStyle>& row) { return std::string(row.param.name); });

} // namespace

namespace {

// A pair written from grids: each a piece of w x h quads (closed round both ways when
// `torus`), its vertices at (x0 + i, y0 + j, z0 + bump), in the sculpt, the UV file or both.
struct GridPiece {
    int32_t w;
    int32_t h;
    bool torus;
    ObjPoint at;
    bool inSculpt;
    bool inUv;
    // The piece looked at: its faces' expected outcome.
    bool probe = false;
    // The cell of the first row split into two triangles, or -1.
    int32_t split = -1;
    // Instead of the grid, one face of this many corners round a circle of radius w.
    int32_t polygon = 0;
};

// Expected of every face of the piece looked at: a partner (any).
constexpr int32_t kFound = 0;

struct BoundCase {
    const char* name;
    std::vector<GridPiece> grids;
    int32_t expected;
};

// Appends one grid's vertices and faces to `text`; `vertices` counts the file's so far.
void WriteGrid(const GridPiece& g, bool uv, std::string& text, int32_t& vertices, int32_t& faces)
{
    if (g.polygon > 0) {
        std::string face = "f";
        for (int32_t c = 0; c < g.polygon; ++c) {
            const double a = 6.283185307179586 * c / g.polygon;
            text += Point({ g.at.x + g.w * std::cos(a), g.at.y + g.w * std::sin(a), g.at.z });
            face += " " + std::to_string(++vertices) + (uv ? "/1" : "");
        }
        text += face + "\n";
        ++faces;
        return;
    }
    const int32_t columns = g.torus ? g.w : g.w + 1;
    const int32_t rows = g.torus ? g.h : g.h + 1;
    const int32_t base = vertices;
    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t i = 0; i < columns; ++i) {
            ObjPoint p { g.at.x + i, g.at.y + j, g.at.z + 0.1 * ((i * 7 + j * 3) % 5) };
            if (g.torus) {
                const double u = 6.283185307179586 * i / g.w, v = 6.283185307179586 * j / g.h;
                p = { g.at.x + (3.0 + std::cos(v)) * std::cos(u),
                    g.at.y + (3.0 + std::cos(v)) * std::sin(u), g.at.z + std::sin(v) };
            }
            text += Point(p);
            ++vertices;
        }
    }
    const auto at
        = [&](int32_t i, int32_t j) { return base + (j % rows) * columns + i % columns + 1; };
    for (int32_t j = 0; j < g.h; ++j) {
        for (int32_t i = 0; i < g.w; ++i) {
            const int32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            const std::vector<std::vector<int32_t>> cut = j == 0 && i == g.split
                ? std::vector<std::vector<int32_t>> { { a, b, c }, { a, c, d } }
                : std::vector<std::vector<int32_t>> { { a, b, c, d } };
            for (const std::vector<int32_t>& face : cut) {
                text += "f";
                for (const int32_t v : face)
                    text += " " + std::to_string(v) + (uv ? "/1" : "");
                text += "\n";
                ++faces;
            }
        }
    }
}

class UnanchoredBoundsTest : public testing::TestWithParam<BoundCase> { };

// Where the search would need more than its bounds, or two pieces would take one UV piece,
// the piece is ambiguous; a piece no UV piece has the shape of keeps no partner.
TEST_P(UnanchoredBoundsTest, LeavesThePieceAlone)
{
    const BoundCase& row = GetParam();
    std::string sculptText;
    std::string uvText = "vt 0.5 0.5\n";
    int32_t sculptVertices = 0, uvVertices = 0, sculptFaces = 0, uvFaces = 0;
    CIndexed<int32_t> probeFaces;
    for (const GridPiece& g : row.grids) {
        if (g.inSculpt) {
            const int32_t first = sculptFaces;
            WriteGrid(g, false, sculptText, sculptVertices, sculptFaces);
            for (int32_t f = first; g.probe && f < sculptFaces; ++f)
                probeFaces.push_back(f);
        }
        if (g.inUv)
            WriteGrid(g, true, uvText, uvVertices, uvFaces);
    }
    ScratchDir dir;
    WriteBytes(dir.File("sculpt.obj"), sculptText);
    WriteBytes(dir.File("uv.obj"), uvText);
    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
    ASSERT_TRUE(ReadAndMatchPolyPair(
        dir.File("sculpt.obj"), dir.File("uv.obj"), kPreserveTolerance, sculpt, uv, match));
    CArray<FaceSource> sources;
    sources.SetSize(sculpt.FaceCount());
    CMeshPieces pieces(sculpt, uv);
    ASSERT_TRUE(MatchUnanchoredPieces(sculpt, uv, nullptr, pieces, match, sources));
    ASSERT_FALSE(probeFaces.empty());
    for (const int32_t f : probeFaces) {
        if (row.expected == kFound) {
            EXPECT_GE(match.m_faces[f].pairing, 0) << row.name << " face " << f;
        } else {
            EXPECT_EQ(match.m_faces[f].pairing, row.expected) << row.name << " face " << f;
        }
    }
}

const ObjPoint kNudge { 0.2, 0.1, 0.0 };

BoundCase ManyInOneColumn()
{
    // The sculpt's one quad is near the last of 70 quads of a column, which is looked at
    // first: every one lies at its x, so each is looked at before the search may end.
    BoundCase row { "many_looked_at", {}, kPairingAmbiguous };
    row.grids.push_back({ 1, 1, false, kNudge, true, false, true });
    for (int32_t k = 69; k >= 0; --k)
        row.grids.push_back({ 1, 1, false, { 0.0, 3.0 * k, 0.0 }, false, true });
    return row;
}

BoundCase ManyNear()
{
    // Ten quads about as near as each other to the sculpt's, far above them.
    BoundCase row { "many_walked", {}, kPairingAmbiguous };
    row.grids.push_back({ 1, 1, false, { 0.0, 0.0, 100.0 }, true, false, true });
    for (int32_t k = 0; k < 10; ++k)
        row.grids.push_back({ 1, 1, false, { 3.0 * k, 0.0, 0.0 }, false, true });
    return row;
}

BoundCase Torus()
{
    // Every face of a closed grid sits alike: 36 faces of the seed's key, 8 pairings each.
    BoundCase row { "many_pairings", {}, kPairingAmbiguous };
    row.grids.push_back({ 6, 6, true, kNudge, true, false, true });
    row.grids.push_back({ 6, 6, true, {}, false, true });
    return row;
}

BoundCase LongWalks()
{
    // Eight flat copies of a large square grid, each walked whole every way it lies on
    // itself, all about as far from the sculpt's copy.
    BoundCase row { "many_steps", {}, kPairingAmbiguous };
    row.grids.push_back({ 40, 40, false, { 0.0, 0.0, 1000.0 }, true, false, true });
    for (int32_t k = 0; k < 8; ++k)
        row.grids.push_back({ 40, 40, false, { 50.0 * k, 0.0, 0.0 }, false, true });
    return row;
}

BoundCase TwoTakeOne()
{
    // Two sculpt copies each clearly nearest the one UV copy.
    BoundCase row { "two_take_one", {}, kPairingAmbiguous };
    row.grids.push_back({ 3, 2, false, kNudge, true, false, true });
    row.grids.push_back({ 3, 2, false, { -0.1, 0.3, 0.2 }, true, false, true });
    row.grids.push_back({ 3, 2, false, {}, false, true });
    return row;
}

BoundCase OtherShape()
{
    // Strips of eight made of the same faces, a quad split at the third cell or the fourth:
    // the keys of the two pieces are equal, their shapes not.
    BoundCase row { "same_faces_other_shape", {}, kPairingNone };
    GridPiece sculpt { 8, 1, false, kNudge, true, false, true };
    sculpt.split = 2;
    GridPiece uv { 8, 1, false, {}, false, true };
    uv.split = 3;
    row.grids = { sculpt, uv };
    return row;
}

BoundCase NearerLater()
{
    // A copy whose mean lies at the sculpt piece's x is looked at first, and the nearer
    // one after it.
    BoundCase row { "nearer_later", {}, kFound };
    row.grids.push_back({ 3, 2, false, kNudge, true, false, true });
    row.grids.push_back({ 3, 2, false, {}, false, true });
    row.grids.push_back({ 3, 2, false, { kNudge.x, 6.0, 0.0 }, false, true });
    return row;
}

BoundCase FarOut(bool sculptFar)
{
    // Corners so far out that their mean is not a number one can take a distance to.
    BoundCase row { sculptFar ? "sculpt_beyond_reach" : "uv_beyond_reach", {}, kPairingNone };
    const ObjPoint far { 1.7e308, 0.0, 0.0 };
    row.grids.push_back({ 3, 2, false, sculptFar ? far : kNudge, true, false, true });
    row.grids.push_back({ 3, 2, false, sculptFar ? ObjPoint {} : far, false, true });
    return row;
}

BoundCase LongFace()
{
    // One face of 20 corners, nudged: its keys are gathered beyond the stack's room.
    BoundCase row { "long_face", {}, kFound };
    GridPiece sculpt { 3, 1, false, kNudge, true, false, true };
    sculpt.polygon = 20;
    GridPiece uv { 3, 1, false, {}, false, true };
    uv.polygon = 20;
    row.grids = { sculpt, uv };
    return row;
}

BoundCase NewPiece()
{
    BoundCase row { "no_such_piece", {}, kPairingNone };
    row.grids.push_back({ 3, 2, false, kNudge, true, false, true });
    row.grids.push_back({ 2, 2, false, {}, false, true });
    return row;
}

// Asked to stop, the step stops once its tables are built, with the match unusable.
TEST(UnanchoredPiecesStopTest, StopsWhenAsked)
{
    std::string sculptText;
    std::string uvText = "vt 0.5 0.5\n";
    int32_t sculptVertices = 0, uvVertices = 0, sculptFaces = 0, uvFaces = 0;
    WriteGrid({ 3, 2, false, kNudge, true, false }, false, sculptText, sculptVertices, sculptFaces);
    WriteGrid({ 3, 2, false, {}, false, true }, true, uvText, uvVertices, uvFaces);
    ScratchDir dir;
    WriteBytes(dir.File("sculpt.obj"), sculptText);
    WriteBytes(dir.File("uv.obj"), uvText);
    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
    ASSERT_TRUE(ReadAndMatchPolyPair(
        dir.File("sculpt.obj"), dir.File("uv.obj"), kPreserveTolerance, sculpt, uv, match));
    CArray<FaceSource> sources;
    sources.SetSize(sculpt.FaceCount());
    CMeshPieces pieces(sculpt, uv);
    const std::atomic<bool> cancel { true };
    CProgressRelay relay({ nullptr, &cancel });
    EXPECT_FALSE(MatchUnanchoredPieces(
        sculpt, uv, nullptr, pieces, match, sources, CStageMeter(relay, ConversionStage::kMatch)));
}

INSTANTIATE_TEST_SUITE_P(Bounds, UnanchoredBoundsTest,
    testing::Values(ManyInOneColumn(), ManyNear(), Torus(), LongWalks(), TwoTakeOne(), NewPiece(),
        OtherShape(), NearerLater(), FarOut(true), FarOut(false), LongFace()),
    [](const testing::TestParamInfo<BoundCase>& row) { return std::string(row.param.name); });

} // namespace
