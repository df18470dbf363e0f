#include "topology/mesh_walk.h"

#include "oracle/oracle.h"
#include "preserve/face_matcher.h"
#include "preserve/mesh.h"
#include "support/indexed_vector.h"
#include "support/lehmer.h"
#include "topology/edge_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A face as drawn, before either file numbers it: its corners as vertices of the model.
struct DrawnFace {
    std::vector<int32_t> vertices;
    // Whether the UV file has it (with texture references or without), and the sculpt.
    bool inUv = true;
    bool textured = true;
    bool inSculpt = true;
};

struct DrawnModel {
    CIndexed<ObjPoint> points;
    CIndexed<DrawnFace> faces;
};

// Which kinds of trouble a pair is drawn with, in percent of the faces or pieces.
struct WalkPairStyle {
    const char* name;
    int32_t triangles;
    int32_t ngons;
    int32_t holes;
    int32_t uvLacks;
    int32_t untextured;
    int32_t fins;
    int32_t flips;
    int32_t moved;
    bool copies;
    bool reversed;
    // The sculpt's, or the UV file's, vertices cut in two along a column of the first piece:
    // the faces right of it use copies of equal position.
    bool sculptSeam;
    bool uvSeam;
    // The first piece's right part laid on its copy, its middle moved: the walk comes to the
    // middle from both copies and must take nothing there.
    bool swapped;
    // Percent of the UV file's quads cut into two triangles, as a package that triangulates
    // writes them: those sculpt faces take UVs from the pieces where they lie as drawn, and
    // the walk crosses them.
    int32_t splits;
};

// A grid piece of w x h cells at (x0, y0): quads, some split into triangles, some merged
// with the next cell into a hexagon, some left out (a hole in both files).
void DrawPiece(Lehmer& rng, const WalkPairStyle& style, int32_t w, int32_t h, double x0, double y0,
    DrawnModel& model)
{
    const auto base = static_cast<int32_t>(model.points.size());
    for (int32_t j = 0; j <= h; ++j) {
        for (int32_t i = 0; i <= w; ++i)
            model.points.push_back({ x0 + i, y0 + j, 0.1 * ((i * 7 + j * 3) % 5) });
    }
    const auto at = [&](int32_t i, int32_t j) { return base + j * (w + 1) + i; };
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
            const int32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (rng.Chance(style.holes))
                continue;
            if (i + 1 < w && rng.Chance(style.ngons)) {
                model.faces.push_back({ { a, b, at(i + 2, j), at(i + 2, j + 1), c, d } });
                ++i;
            } else if (rng.Chance(style.triangles)) {
                model.faces.push_back({ { a, b, c } });
                model.faces.push_back({ { a, c, d } });
            } else {
                model.faces.push_back({ { a, b, c, d } });
            }
        }
    }
}

constexpr int32_t kTruthUnknown = -2;

struct WalkPair {
    CPolyMesh sculpt;
    CPolyMesh uv;
    // For each sculpt face, the UV face drawn from the same face, -1 when there is none, or
    // kTruthUnknown for the first copies where the swap laid part of them on the second (the
    // position match may pair them there, and the walk go on from there).
    CIndexed<int32_t> truth;
    // For each vertex of either file, the drawn point it stands on.
    CIndexed<int32_t> sculptOrigin;
    CIndexed<int32_t> uvOrigin;
};

void AppendFace(
    CPolyMesh& mesh, const std::vector<int32_t>& vertices, const std::vector<int32_t>* tex)
{
    if (mesh.m_faceStarts.IsEmpty())
        mesh.m_faceStarts.Add(0);
    for (std::size_t c = 0; c < vertices.size(); ++c) {
        mesh.m_cornerVertices.Add(vertices[c]);
        if (tex != nullptr)
            mesh.m_cornerTex.Add((*tex)[c]);
    }
    mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
}

// Vertices on x == column that faces right of it use through copies, as a file cut at a
// seam has them: origin[] (the drawn vertices first, as themselves) gains the copies.
void CutSeam(double column, const CIndexed<ObjPoint>& drawn, CIndexed<DrawnFace>& faces,
    CIndexed<int32_t>& origin)
{
    CIndexed<int32_t> copyOf(drawn.size(), -1);
    for (DrawnFace& face : faces) {
        bool right = true;
        for (const int32_t v : face.vertices)
            right = right && drawn[v].x >= column && drawn[v].y < 20.0;
        if (!right)
            continue;
        for (int32_t& v : face.vertices) {
            if (drawn[v].x != column)
                continue;
            if (copyOf[v] < 0) {
                copyOf[v] = static_cast<int32_t>(origin.size());
                origin.push_back(v);
            }
            v = copyOf[v];
        }
    }
}

void DrawWalkPair(Lehmer& rng, const WalkPairStyle& style, WalkPair& pair)
{
    DrawnModel model;
    const int32_t pieces = 1 + rng.Below(3);
    for (int32_t p = 0; p < pieces; ++p) {
        const int32_t w = 2 + rng.Below(6);
        const int32_t h = 1 + rng.Below(5);
        DrawPiece(rng, style, w, h, 20.0 * p, 0.0, model);
        if (style.copies) {
            DrawPiece(rng, style, w, h, 20.0 * p, 40.0, model);
        }
    }
    // Fins: a third face on an edge of a face already drawn, so that the edge has three.
    const std::size_t drawn = model.faces.size();
    for (std::size_t f = 0; f < drawn; ++f) {
        if (!rng.Chance(style.fins))
            continue;
        const std::vector<int32_t> v = model.faces[f].vertices;
        const auto tip = static_cast<int32_t>(model.points.size());
        model.points.push_back({ 0.5, 0.5, 3.0 + static_cast<double>(f) });
        model.faces.push_back({ { v[0], v[1], tip } });
    }
    for (DrawnFace& face : model.faces) {
        face.inUv = !rng.Chance(style.uvLacks);
        face.textured = !rng.Chance(style.untextured);
    }
    // The UV package's own changes of connectivity: a quad's diagonal split the other way.
    CIndexed<DrawnFace> uvFaces = model.faces;
    for (std::size_t f = 0; f + 1 < uvFaces.size(); ++f) {
        auto& a = uvFaces[f].vertices;
        auto& b = uvFaces[f + 1].vertices;
        if (a.size() == 3 && b.size() == 3 && a[0] == b[0] && a[2] == b[1]
            && rng.Chance(style.flips)) {
            const std::vector<int32_t> x { a[0], a[1], b[2] };
            const std::vector<int32_t> y { a[1], a[2], b[2] };
            a = x;
            b = y;
        }
    }

    CIndexed<bool> flipped(uvFaces.size());
    for (std::size_t f = 0; f < uvFaces.size(); ++f)
        flipped[f] = uvFaces[f].vertices != model.faces[f].vertices;
    const auto drawnCount = static_cast<int32_t>(model.points.size());
    const auto identity = [&] {
        CIndexed<int32_t> origin(model.points.size());
        for (int32_t v = 0; v < drawnCount; ++v)
            origin[v] = v;
        return origin;
    };
    CIndexed<int32_t> uvOrigin = identity();
    CIndexed<int32_t> sculptOrigin = identity();
    CIndexed<DrawnFace> sculptFaces = model.faces;
    const double column = 1.0 + rng.Below(3);
    if (style.uvSeam)
        CutSeam(column, model.points, uvFaces, uvOrigin);
    if (style.sculptSeam)
        CutSeam(column, model.points, sculptFaces, sculptOrigin);

    // The UV file: vertices and faces in drawn order, a texture coordinate per corner.
    for (const int32_t v : uvOrigin)
        pair.uv.m_positions.Add(model.points[v]);
    pair.uvOrigin = uvOrigin;
    CIndexed<int32_t> uvNumber(uvFaces.size(), -1);
    for (std::size_t f = 0; f < uvFaces.size(); ++f) {
        if (!uvFaces[f].inUv)
            continue;
        std::vector<int32_t> tex;
        for (std::size_t c = 0; c < uvFaces[f].vertices.size(); ++c) {
            tex.push_back(uvFaces[f].textured ? pair.uv.m_texCoords.GetCount() : -1);
            pair.uv.m_texCoords.Add({ static_cast<float>(f), static_cast<float>(c) });
        }
        const std::vector<int32_t>& v = uvFaces[f].vertices;
        if (style.splits > 0 && v.size() == 4 && rng.Chance(style.splits)) {
            const bool other = rng.Chance(50);
            const std::size_t a = other ? 1 : 0;
            const std::vector<int32_t> first { v[a], v[a + 1], v[a + 2] };
            const std::vector<int32_t> second { v[a], v[a + 2], v[(a + 3) % 4] };
            const std::vector<int32_t> firstTex { tex[a], tex[a + 1], tex[a + 2] };
            const std::vector<int32_t> secondTex { tex[a], tex[a + 2], tex[(a + 3) % 4] };
            AppendFace(pair.uv, first, &firstTex);
            AppendFace(pair.uv, second, &secondTex);
            continue;
        }
        uvNumber[f] = pair.uv.FaceCount();
        AppendFace(pair.uv, uvFaces[f].vertices, &tex);
    }

    // The sculpt: its own vertex numbers, faces shuffled, each face's corners turned and
    // sometimes reversed, and pieces of it moved (a seam's copies with their vertex).
    CIndexed<ObjPoint> movedPoints(model.points.size());
    CIndexed<bool> swappedPoint(model.points.size(), false);
    const double cut = rng.Below(120) - 10.0;
    for (int32_t v = 0; v < drawnCount; ++v) {
        ObjPoint p = model.points[v];
        // The first copies' faces all: those left of the swap are reached from it too.
        swappedPoint[v] = style.swapped && p.y < 20.0;
        if (style.swapped && p.y < 20.0 && p.x > 2.0)
            p.y += 40.0;
        else if (style.swapped && p.y < 20.0 && p.x > 1.0)
            p.x += 0.5;
        else if (rng.Chance(style.moved) || p.x > cut)
            p = { p.x * 1.01 + 0.3, p.y - 0.2, p.z + 0.05 * rng.Below(3) };
        movedPoints[v] = p;
    }
    const auto points = static_cast<int32_t>(sculptOrigin.size());
    CIndexed<int32_t> renumber(static_cast<std::size_t>(points));
    for (int32_t v = 0; v < points; ++v)
        renumber[v] = v;
    for (int32_t v = points - 1; v > 0; --v)
        std::swap(renumber[v], renumber[rng.Below(v + 1)]);
    CIndexed<ObjPoint> sculptPoints(static_cast<std::size_t>(points));
    pair.sculptOrigin.assign(static_cast<std::size_t>(points), -1);
    for (int32_t v = 0; v < points; ++v) {
        sculptPoints[renumber[v]] = movedPoints[sculptOrigin[v]];
        pair.sculptOrigin[renumber[v]] = sculptOrigin[v];
    }
    for (const ObjPoint& p : sculptPoints)
        pair.sculpt.m_positions.Add(p);
    CIndexed<int32_t> order(sculptFaces.size());
    for (std::size_t f = 0; f < order.size(); ++f)
        order[f] = static_cast<int32_t>(f);
    for (std::size_t f = order.size(); f > 1; --f)
        std::swap(order[f - 1], order[rng.Below(static_cast<int32_t>(f))]);
    for (const int32_t f : order) {
        std::vector<int32_t> v;
        bool swappedFace = false;
        for (const int32_t drawnVertex : sculptFaces[f].vertices) {
            v.push_back(renumber[drawnVertex]);
            swappedFace = swappedFace || swappedPoint[sculptOrigin[drawnVertex]];
        }
        std::rotate(v.begin(), v.begin() + rng.Below(static_cast<int32_t>(v.size())), v.end());
        if (style.reversed && rng.Chance(50))
            std::reverse(v.begin(), v.end());
        AppendFace(pair.sculpt, v, nullptr);
        pair.truth.push_back(swappedFace ? kTruthUnknown : flipped[f] ? -1 : uvNumber[f]);
    }
}

class MeshWalkTest : public testing::TestWithParam<WalkPairStyle> { };

// The walk against the plain one on random pairs, and never a face the walk pairs with a UV
// face not drawn from the same face, or with its corners on other vertices: not even where the
// UV file split quads along their other diagonal (such a face has no true partner).
TEST_P(MeshWalkTest, AgreesWithTheBreadthFirstReference)
{
    const WalkPairStyle& style = GetParam();
    int32_t walked = 0;
    int32_t ambiguous = 0;
    int32_t wrong = 0;
    int32_t splitFaces = 0;
    for (int32_t seed = 1; seed <= 150; ++seed) {
        Lehmer rng(seed * 7919 + style.triangles);
        WalkPair pair;
        DrawWalkPair(rng, style, pair);
        CPolyMatch match;
        MatchPolyFaces(pair.sculpt, pair.uv, kPreserveTolerance, match);
        CPolyMatch reference;
        reference.m_faces.SetSize(match.m_faces.GetCount());
        for (int32_t f = 0; f < match.m_faces.GetCount(); ++f)
            reference.m_faces[f] = match.m_faces[f];
        // How split faces lie on their pieces is what the match hands the walk.
        const auto copy = [](const auto& from, auto& to) {
            to.SetSize(from.GetCount());
            for (int32_t i = 0; i < from.GetCount(); ++i)
                to[i] = from[i];
        };
        copy(match.m_splitPieceUsed, reference.m_splitPieceUsed);
        copy(match.m_splitEdge, reference.m_splitEdge);
        copy(match.m_splitOn, reference.m_splitOn);
        splitFaces += match.m_splitFaces;
        CIndexed<PolyFaceMatch> before(reference.m_faces.GetData(),
            reference.m_faces.GetData() + reference.m_faces.GetCount());

        CArray<FaceSource> sources;
        sources.SetSize(pair.sculpt.FaceCount());
        WalkMesh(pair.sculpt, pair.uv, match, sources);
        CIndexed<bool> byMesh;
        WalkMeshBrute(pair.sculpt, pair.uv, reference, byMesh);

        const std::string where = std::string(style.name) + " seed " + std::to_string(seed);
        ASSERT_EQ(match.m_matched, reference.m_matched) << where;
        ASSERT_EQ(match.m_ambiguous, reference.m_ambiguous) << where;
        for (int32_t f = 0; f < pair.sculpt.FaceCount(); ++f) {
            const PolyFaceMatch fast = match.m_faces[f];
            const PolyFaceMatch slow = reference.m_faces[f];
            ASSERT_EQ(fast.uvFace, slow.uvFace) << where << " face " << f;
            ASSERT_EQ(fast.pairing, slow.pairing) << where << " face " << f;
            ASSERT_EQ(sources[f] == FaceSource::kMesh, byMesh[f]) << where << " face " << f;
            if (before[f].pairing != kPairingNone) {
                ASSERT_EQ(fast.uvFace, before[f].uvFace) << where << " face " << f;
                ASSERT_EQ(fast.pairing, before[f].pairing) << where << " face " << f;
            }
            if (!byMesh[f])
                continue;
            ++walked;
            if (pair.truth[f] == kTruthUnknown)
                continue;
            bool right = fast.uvFace == pair.truth[f];
            const int32_t n = pair.sculpt.CornerCount(f);
            for (int32_t c = 0; c < n && right; ++c) {
                const int32_t sculptVertex
                    = pair.sculpt.m_cornerVertices[pair.sculpt.FirstCorner(f) + c];
                const int32_t uvVertex = pair.uv.m_cornerVertices[pair.uv.FirstCorner(fast.uvFace)
                    + PairedCorner(fast.pairing, c, n)];
                right = pair.uvOrigin[uvVertex] == pair.sculptOrigin[sculptVertex];
            }
            wrong += right ? 0 : 1;
            EXPECT_TRUE(right) << where << " face " << f;
        }
        ambiguous += match.m_ambiguous;
    }
    EXPECT_GT(walked, 0) << style.name;
    EXPECT_EQ(splitFaces > 0, style.splits > 0) << style.name;
    std::printf(
        "%s: %d faces walked, %d wrong, %d ambiguous\n", style.name, walked, wrong, ambiguous);
}

// clang-format off
const WalkPairStyle kWalkPairStyles[] = {
    //  name          tri ngon hole lack untex fin flip moved copies reversed seams: sculpt uv, swapped split
    { "quads",          0,   0,   0,   0,    0,   0,   0,   0, false, false, false, false, false, 0 },
    { "mixed",         30,  15,   0,   0,    0,   0,   0,   5, false, true,  false, false, false, 0 },
    { "holes",         20,  10,  15,  10,    0,   0,   0,   5, false, true,  false, false, false, 0 },
    { "untextured",    20,  10,   5,   0,   10,   0,   0,   5, false, false, false, false, false, 0 },
    { "fins",          20,  10,   5,   0,    0,  10,   0,   5, false, true,  false, false, false, 0 },
    { "copies",        20,  10,   5,   5,    0,   5,   0,   5, true,  true,  false, false, false, 0 },
    { "sculpt_seams",  20,  10,   5,   0,    0,   0,   0,   5, false, true,  true,  false, false, 0 },
    { "uv_seams",      20,  10,   5,   0,    0,   0,   0,   5, false, true,  false, true,  false, 0 },
    { "flipped",       60,   0,   0,   0,    0,   0,  30,   5, false, false, false, false, false, 0 },
    { "swapped",       20,  10,   0,   0,    0,   0,   0,   0, true,  true,  false, false, true , 0 },
    { "everything",    30,  10,  10,  10,    5,   5,  20,  10, true,  true,  true,  true,  true , 0 },
    { "split_uv",      20,  10,   5,   0,    0,   0,   0,   5, false, true,  false, false, false, 30 },
    { "split_moved",   20,   0,   0,   5,    0,   0,   0,  20, false, true,  false, true,  false, 50 },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Pairs, MeshWalkTest, testing::ValuesIn(kWalkPairStyles),
    [](const testing::TestParamInfo<WalkPairStyle>& row) { return std::string(row.param.name); });

} // namespace
