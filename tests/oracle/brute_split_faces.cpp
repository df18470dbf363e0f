/*
 * Looks, for each sculpt face still unpaired, for a set of smaller UV faces that together tile it.
 * UV vertices are first turned into corner numbers of the sculpt face, so the later tests work on
 * pairs of corner numbers instead of positions. The entry function gathers candidate pieces for
 * each winding, MakesUp accepts or refuses them as a whole, and the accepted pieces then supply
 * one texture index per corner. `match` must already hold the result of a face match, since its
 * matched and ambiguous counts are added to, not rebuilt.
 */
#include "oracle/oracle.h"

#include "preserve/match.h"
#include "preserve/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

bool Near(const ObjPoint& a, const ObjPoint& b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance
        && std::fabs(a.z - b.z) <= tolerance;
}

// Exact on purpose: it tells whether two UV vertices repeat one position, which must count as one
// spot, not two.
bool Same(const ObjPoint& a, const ObjPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

int32_t Corners(const CPolyMesh& mesh, int32_t f)
{
    return mesh.m_faceStarts[f + 1] - mesh.m_faceStarts[f];
}

bool Textured(const CPolyMesh& uv, int32_t f)
{
    // One corner with a negative texture index is enough to make the whole face untextured.
    for (int32_t c = 0; c < Corners(uv, f); ++c) {
        if (uv.m_cornerTex[uv.m_faceStarts[f] + c] < 0)
            return false;
    }
    return true;
}

// What one sculpt face sees of the UV file.
struct Face {
    // The meshes are held by reference and must outlive the Face.
    const CPolyMesh& sculpt;
    const CPolyMesh& uv;
    double tolerance;
    int32_t face;
    int32_t n;

    ObjPoint Corner(int32_t i) const
    {
        return sculpt.m_positions[sculpt.m_cornerVertices[sculpt.m_faceStarts[face] + i]];
    }
    // The corner UV vertex u lies on, or -1.
    int32_t CornerOf(int32_t u) const
    {
        // The lowest near corner wins. MatchSplitFacesBrute first makes sure that no UV position
        // is near two corners, so for the faces it goes on with the answer is the only one.
        for (int32_t i = 0; i < n; ++i) {
            if (Near(Corner(i), uv.m_positions[u], tolerance))
                return i;
        }
        return -1;
    }
    int32_t UvVertex(int32_t g, int32_t j) const
    {
        return uv.m_cornerVertices[uv.m_faceStarts[g] + j];
    }
    // Whether every corner of UV face g lies on a corner of this face.
    bool LiesOn(int32_t g) const
    {
        for (int32_t j = 0; j < Corners(uv, g); ++j) {
            if (CornerOf(UvVertex(g, j)) < 0)
                return false;
        }
        return true;
    }
};

// Whether the faces `set` make up the face exactly, as the rule has it, running along its
// edges forwards (or backwards), every edge looked at one by one.
bool MakesUp(const Face& face, const std::vector<int32_t>& set, bool backwardsRound)
{
    const int32_t n = face.n;
    // Counts the triangles each piece is worth, m - 2 for m corners. They must add up to the
    // face's n - 2: a pentagon needs 3, which a quad and a triangle give as 2 + 1.
    int32_t angles = 0;
    // Directed edges as corner pairs, with how often each is used.
    std::map<std::pair<int32_t, int32_t>, int32_t> uses;
    for (const int32_t g : set) {
        const int32_t m = Corners(face.uv, g);
        // LiesOn also guarantees that no CornerOf below returns -1.
        if (m >= n || !face.LiesOn(g))
            return false;
        // A piece with two of its corners on one sculpt corner has collapsed and is refused.
        std::set<int32_t> distinct;
        for (int32_t j = 0; j < m; ++j) {
            distinct.insert(face.CornerOf(face.UvVertex(g, j)));
            // A quad split into 0 1 2 and 0 2 3 gives 0-1, 1-2, 2-0, 0-2, 2-3 and 3-0, each used
            // once: four outer edges, and the diagonal once each way.
            ++uses[{
                face.CornerOf(face.UvVertex(g, j)), face.CornerOf(face.UvVertex(g, (j + 1) % m)) }];
        }
        if (static_cast<int32_t>(distinct.size()) != m)
            return false;
        angles += m - 2;
    }
    if (angles != n - 2)
        return false;
    // The face's edges: each once, all one way round.
    int32_t forwards = 0;
    int32_t backwards = 0;
    for (int32_t i = 0; i < n; ++i) {
        const auto f = uses.find({ i, (i + 1) % n });
        const auto b = uses.find({ (i + 1) % n, i });
        const int32_t fu = f == uses.end() ? 0 : f->second;
        const int32_t bu = b == uses.end() ? 0 : b->second;
        if (fu + bu != 1)
            return false;
        forwards += fu;
        backwards += bu;
    }
    // Every outer edge is used once by now, so the two counts add up to n, and a mix of directions
    // leaves both short of it.
    if ((backwardsRound ? backwards : forwards) != n)
        return false;
    // Inner edges: once each way, and on no UV face outside the set.
    std::set<std::pair<int32_t, int32_t>> inner;
    for (const auto& [edge, count] : uses) {
        const auto [a, b] = edge;
        if ((a + 1) % n == b || (b + 1) % n == a)
            continue;
        const auto r = uses.find({ b, a });
        if (count != 1 || r == uses.end() || r->second != 1)
            return false;
        // Stored lower corner first, so the two directions of a diagonal become one entry.
        inner.insert({ std::min(a, b), std::max(a, b) });
    }
    // A further textured face on an inner edge, even one reaching beyond this face or too large to
    // be a piece, leaves the split in doubt.
    for (int32_t g = 0; g < face.uv.FaceCount(); ++g) {
        if (std::find(set.begin(), set.end(), g) != set.end() || !Textured(face.uv, g))
            continue;
        const int32_t m = Corners(face.uv, g);
        for (int32_t j = 0; j < m; ++j) {
            const int32_t a = face.CornerOf(face.UvVertex(g, j));
            const int32_t b = face.CornerOf(face.UvVertex(g, (j + 1) % m));
            if (a >= 0 && b >= 0 && inner.count({ std::min(a, b), std::max(a, b) }) != 0)
                return false;
        }
    }
    // Hanging together: every piece reached from the first across inner edges.
    std::set<int32_t> reached { set[0] };
    for (bool grew = true; grew;) {
        grew = false;
        for (const int32_t g : set) {
            if (reached.count(g) != 0)
                continue;
            // Walks a copy, because the loop body inserts into `reached`.
            for (const int32_t h : std::set<int32_t>(reached)) {
                for (const auto& edge : inner) {
                    const int32_t a = edge.first;
                    const int32_t b = edge.second;
                    const auto has = [&](int32_t piece) {
                        const int32_t m = Corners(face.uv, piece);
                        for (int32_t j = 0; j < m; ++j) {
                            const int32_t p = face.CornerOf(face.UvVertex(piece, j));
                            const int32_t q = face.CornerOf(face.UvVertex(piece, (j + 1) % m));
                            if ((p == a && q == b) || (p == b && q == a))
                                return true;
                        }
                        return false;
                    };
                    if (reached.count(g) == 0 && has(g) && has(h)) {
                        reached.insert(g);
                        grew = true;
                    }
                }
            }
        }
    }
    return reached.size() == set.size();
}

} // namespace

void MatchSplitFacesBrute(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match)
{
    match.m_splitTex.RemoveAll();
    match.m_splitPieceUsed.RemoveAll();
    match.m_splitFaces = 0;
    std::vector<uint8_t> pieceUsed(static_cast<std::size_t>(uv.FaceCount()), 0);
    for (int32_t s = 0; s < sculpt.FaceCount(); ++s) {
        const Face face { sculpt, uv, tolerance, s, Corners(sculpt, s) };
        // A piece must have fewer corners than the face, so a triangle could only be made of
        // pieces with two corners or less.
        if (match.m_faces[s].pairing != kPairingNone || face.n < 4)
            continue;
        // Each corner near UV vertices of one position only, no two corners near the same.
        std::vector<ObjPoint> spots;
        bool single = true;
        for (int32_t i = 0; i < face.n && single; ++i) {
            // Holds distinct positions, not vertices: UV vertices repeated at one position add a
            // single entry. None at all, or two different ones, rules the face out.
            std::vector<ObjPoint> near;
            for (int32_t u = 0; u < uv.m_positions.GetCount(); ++u) {
                if (Near(face.Corner(i), uv.m_positions[u], tolerance)
                    && std::none_of(near.begin(), near.end(),
                        [&](const ObjPoint& p) { return Same(p, uv.m_positions[u]); }))
                    near.push_back(uv.m_positions[u]);
            }
            single = near.size() == 1
                && std::none_of(spots.begin(), spots.end(),
                    [&](const ObjPoint& p) { return Same(p, near[0]); });
            if (single)
                spots.push_back(near[0]);
        }
        if (!single)
            continue;
        // The pieces, each way round: every textured UV face of fewer corners that lies on
        // the face's and runs along none of its edges the other way.
        std::vector<int32_t> covers[2];
        for (int way = 0; way < 2; ++way) {
            std::vector<int32_t> pieces;
            for (int32_t g = 0; g < uv.FaceCount(); ++g) {
                if (!Textured(uv, g) || Corners(uv, g) >= face.n || !face.LiesOn(g))
                    continue;
                bool against = false;
                for (int32_t j = 0; j < Corners(uv, g); ++j) {
                    const int32_t a = face.CornerOf(face.UvVertex(g, j));
                    const int32_t b = face.CornerOf(face.UvVertex(g, (j + 1) % Corners(uv, g)));
                    // Way 0 refuses an edge that steps back by one corner, way 1 one that steps
                    // forward. With n = 4, the edge 1 to 0 is against way 0 and 0 to 1 against way
                    // 1, while the diagonal 0 to 2 is against neither.
                    against = against || (way == 0 ? a == (b + 1) % face.n : b == (a + 1) % face.n);
                }
                if (!against)
                    pieces.push_back(g);
            }
            if (!pieces.empty() && MakesUp(face, pieces, way == 1))
                covers[way] = pieces;
        }
        if (covers[0].empty() && covers[1].empty())
            continue;
        const std::vector<int32_t>& pieces = covers[0].empty() ? covers[1] : covers[0];
        std::vector<int32_t> tex(static_cast<std::size_t>(face.n), -1);
        // Found both ways round, the face is as ambiguous as two ways of laying it.
        bool differ = !covers[0].empty() && !covers[1].empty();
        for (const int32_t g : pieces) {
            for (int32_t j = 0; j < Corners(uv, g); ++j) {
                const int32_t c = face.CornerOf(face.UvVertex(g, j));
                const int32_t t = uv.m_cornerTex[uv.m_faceStarts[g] + j];
                // The first piece to reach a corner sets its index, and later ones are compared by
                // coordinate value, so different indices holding equal coordinates still agree.
                if (tex[static_cast<std::size_t>(c)] < 0)
                    tex[static_cast<std::size_t>(c)] = t;
                const ObjUV a = uv.m_texCoords[tex[static_cast<std::size_t>(c)]];
                const ObjUV b = uv.m_texCoords[t];
                differ = differ || a.u != b.u || a.v != b.v;
            }
        }
        if (differ) {
            // Pieces were gathered in file order, so pieces[0] is the lowest. They are not marked
            // as used here, since nothing was taken from them.
            match.m_faces[s] = { pieces[0], kPairingAmbiguous };
            ++match.m_ambiguous;
            continue;
        }
        // Sized at the first split face, so the array stays empty when no face is split.
        if (match.m_splitTex.IsEmpty())
            match.m_splitTex.SetSize(sculpt.m_cornerVertices.GetCount());
        for (int32_t i = 0; i < face.n; ++i)
            match.m_splitTex[sculpt.m_faceStarts[s] + i] = tex[static_cast<std::size_t>(i)];
        for (const int32_t g : pieces)
            pieceUsed[static_cast<std::size_t>(g)] = 1;
        match.m_faces[s] = { pieces[0], kPairingSplit };
        ++match.m_splitFaces;
        ++match.m_matched;
    }
    // Unused: textured UV faces neither partner nor piece.
    std::vector<uint8_t> used = pieceUsed;
    for (int32_t s = 0; s < sculpt.FaceCount(); ++s) {
        if (match.m_faces[s].pairing >= 0)
            used[static_cast<std::size_t>(match.m_faces[s].uvFace)] = 1;
    }
    match.m_unusedUvFaces = 0;
    for (int32_t g = 0; g < uv.FaceCount(); ++g)
        match.m_unusedUvFaces += Textured(uv, g) && used[static_cast<std::size_t>(g)] == 0 ? 1 : 0;
    if (match.m_splitFaces > 0) {
        match.m_splitPieceUsed.SetSize(uv.FaceCount());
        for (int32_t g = 0; g < uv.FaceCount(); ++g)
            match.m_splitPieceUsed[g] = pieceUsed[static_cast<std::size_t>(g)];
    }
}
