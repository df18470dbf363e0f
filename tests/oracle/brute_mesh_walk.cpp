#include "oracle/oracle.h"

#include "preserve/match.h"
#include "preserve/mesh.h"
#include "support/indexed_vector.h"

#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct Use {
    int32_t face;
    int32_t corner; // within the face
};

int32_t Count(const CPolyMesh& mesh, int32_t f)
{
    return mesh.m_faceStarts[f + 1] - mesh.m_faceStarts[f];
}

int32_t Vertex(const CPolyMesh& mesh, int32_t f, int32_t c)
{
    return mesh.m_cornerVertices[mesh.m_faceStarts[f] + c % Count(mesh, f)];
}

// Every edge of the mesh between vertices a and b, either way.
std::vector<Use> EdgeUses(const CPolyMesh& mesh, int32_t a, int32_t b)
{
    std::vector<Use> uses;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        for (int32_t c = 0; c < Count(mesh, f); ++c) {
            const int32_t p = Vertex(mesh, f, c);
            const int32_t q = Vertex(mesh, f, c + 1);
            if ((p == a && q == b) || (p == b && q == a))
                uses.push_back({ f, c });
        }
    }
    return uses;
}

// The other side of edge (face, corner), when the edge can be crossed.
bool Other(const CPolyMesh& mesh, int32_t face, int32_t corner, Use& other)
{
    const int32_t a = Vertex(mesh, face, corner);
    const int32_t b = Vertex(mesh, face, corner + 1);
    if (a == b)
        return false;
    const std::vector<Use> uses = EdgeUses(mesh, a, b);
    if (uses.size() != 2 || uses[0].face == uses[1].face)
        return false;
    other = uses[0].face == face && uses[0].corner == corner ? uses[1] : uses[0];
    return true;
}

int32_t UvCorner(int32_t pairing, int32_t i, int32_t n)
{
    const int32_t r = pairing / 2;
    return pairing % 2 == 0 ? (r + i) % n : ((r - i) % n + n) % n;
}

bool Textured(const CPolyMesh& uv, int32_t f)
{
    for (int32_t c = 0; c < Count(uv, f); ++c) {
        if (uv.m_cornerTex[uv.m_faceStarts[f] + c] < 0)
            return false;
    }
    return true;
}

const PolyFaceMatch kNothing { -1, kPairingNone };

bool Same(const PolyFaceMatch& a, const PolyFaceMatch& b)
{
    return a.uvFace == b.uvFace && a.pairing == b.pairing;
}

// The UV face and its two vertices that stand for the edge of face `from` (taking UVs as
// `with`) from its corner `corner`: its own UV face's, or for a face the UV file split the
// piece's that the match names for that edge.
struct UvSide {
    int32_t face;
    int32_t alpha;
    int32_t beta;
};
UvSide SideOf(const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match, int32_t from,
    PolyFaceMatch with, int32_t corner)
{
    const int32_t n = Count(sculpt, from);
    if (with.pairing != kPairingSplit) {
        return { with.uvFace, Vertex(uv, with.uvFace, UvCorner(with.pairing, corner, n)),
            Vertex(uv, with.uvFace, UvCorner(with.pairing, (corner + 1) % n, n)) };
    }
    const int32_t at = sculpt.m_faceStarts[from] + corner;
    const int32_t edge = match.m_splitEdge[at];
    int32_t piece = 0;
    while (uv.m_faceStarts[piece + 1] <= edge)
        ++piece;
    const int32_t start = uv.m_cornerVertices[edge];
    const int32_t end = Vertex(uv, piece, edge - uv.m_faceStarts[piece] + 1);
    const int32_t alpha = uv.m_cornerVertices[match.m_splitOn[at]];
    return { piece, alpha, alpha == start ? end : start };
}

// What face `from`, paired as `with`, proposes across its corner `corner` for the face
// there (`to`, whose corner `toCorner` lies on that edge).
PolyFaceMatch Propose(const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match,
    int32_t from, PolyFaceMatch with, int32_t corner, Use to)
{
    const int32_t a = Vertex(sculpt, from, corner);
    const int32_t b = Vertex(sculpt, from, corner + 1);
    const UvSide side = SideOf(sculpt, uv, match, from, with, corner);
    const int32_t alpha = side.alpha;
    const int32_t beta = side.beta;
    if (alpha == beta)
        return kNothing;
    const std::vector<Use> uses = EdgeUses(uv, alpha, beta);
    if (uses.size() != 2 || uses[0].face == uses[1].face)
        return kNothing;
    const int32_t v = uses[0].face == side.face ? uses[1].face : uses[0].face;
    const int32_t m = Count(sculpt, to.face);
    if (Count(uv, v) != m || !Textured(uv, v))
        return kNothing;
    const int32_t k = to.corner;
    const int32_t k1 = (k + 1) % m;
    PolyFaceMatch found = kNothing;
    for (int32_t q = 0; q < 2 * m; ++q) {
        const auto image = [&](int32_t c) {
            const int32_t s = Vertex(sculpt, to.face, c);
            return s == a ? alpha : s == b ? beta : -1;
        };
        if (Vertex(uv, v, UvCorner(q, k, m)) == image(k)
            && Vertex(uv, v, UvCorner(q, k1, m)) == image(k1))
            found = { v, q };
    }
    return found;
}

} // namespace

void WalkMeshBrute(
    const CPolyMesh& sculpt, const CPolyMesh& uv, CPolyMatch& match, CIndexed<bool>& byMesh)
{
    const int32_t faces = sculpt.FaceCount();
    byMesh.assign(static_cast<std::size_t>(faces), false);
    // neighbours[f]: (corner of f, the other side) for every edge of f that can be crossed.
    CIndexed<std::vector<std::pair<int32_t, Use>>> neighbours(static_cast<std::size_t>(faces));
    for (int32_t f = 0; f < faces; ++f) {
        for (int32_t c = 0; c < Count(sculpt, f); ++c) {
            Use other {};
            if (Other(sculpt, f, c, other))
                neighbours[f].push_back({ c, other });
        }
    }
    CIndexed<PolyFaceMatch> state(static_cast<std::size_t>(faces));
    for (int32_t f = 0; f < faces; ++f)
        state[f] = match.m_faces[f];
    std::set<int32_t> taken;
    // Which vertex of the other file each vertex stands for, as matched faces say; -2
    // where they named two.
    std::map<int32_t, int32_t> toUv;
    std::map<int32_t, int32_t> toSculpt;
    // Vertices by the first vertex of their file with the same position.
    const auto spot = [](const CPolyMesh& mesh, int32_t v) {
        const ObjPoint& p = mesh.m_positions[v];
        for (int32_t w = 0; w < v; ++w) {
            const ObjPoint& q = mesh.m_positions[w];
            if (q.x == p.x && q.y == p.y && q.z == p.z)
                return w;
        }
        return v;
    };
    const auto pairs = [&](int32_t g, PolyFaceMatch with) {
        std::vector<std::pair<int32_t, int32_t>> list;
        const int32_t n = Count(sculpt, g);
        for (int32_t c = 0; c < n; ++c) {
            list.push_back({ spot(sculpt, Vertex(sculpt, g, c)),
                spot(uv, SideOf(sculpt, uv, match, g, with, c).alpha) });
        }
        return list;
    };
    const auto keep = [&](int32_t g, PolyFaceMatch with) {
        for (const auto& [s, u] : pairs(g, with)) {
            toUv[s] = toUv.count(s) == 0 || toUv[s] == u ? u : -2;
            toSculpt[u] = toSculpt.count(u) == 0 || toSculpt[u] == s ? s : -2;
        }
    };
    // Corners of the whole file on the spot of vertex v; in the UV file, a face the UV file
    // split counts as the one face on the spots of its corners, its pieces not at all.
    const auto piece = [&](int32_t u) {
        return u < match.m_splitPieceUsed.GetCount() && match.m_splitPieceUsed[u] != 0;
    };
    const auto valence = [&](const CPolyMesh& mesh, int32_t v) {
        int32_t count = 0;
        for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
            for (int32_t c = 0; c < Count(mesh, f); ++c)
                count += (&mesh != &uv || !piece(f)) && spot(mesh, Vertex(mesh, f, c)) == v ? 1 : 0;
        }
        if (&mesh == &uv) {
            for (int32_t f = 0; f < faces; ++f) {
                if (match.m_faces[f].pairing != kPairingSplit)
                    continue;
                for (int32_t c = 0; c < Count(sculpt, f); ++c)
                    count += spot(uv, SideOf(sculpt, uv, match, f, match.m_faces[f], c).alpha) == v;
            }
        }
        return count;
    };
    // How many ends of edges of one face only lie on spot u of the mesh.
    const auto border = [&](const CPolyMesh& mesh, int32_t u) {
        int32_t ends = 0;
        for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
            for (int32_t c = 0; c < Count(mesh, f); ++c) {
                const int32_t a = Vertex(mesh, f, c);
                const int32_t b = Vertex(mesh, f, c + 1);
                if (a != b && EdgeUses(mesh, a, b).size() == 1)
                    ends += (spot(mesh, a) == u ? 1 : 0) + (spot(mesh, b) == u ? 1 : 0);
            }
        }
        return ends;
    };
    const auto fits = [&](int32_t g, PolyFaceMatch with) {
        for (const auto& [s, u] : pairs(g, with)) {
            const int32_t vs = valence(sculpt, s);
            const int32_t vu = valence(uv, u);
            // Fewer corners only where more of the UV mesh's border meets than the sculpt's.
            if (vs != vu && (vs < vu || border(uv, u) <= border(sculpt, s)))
                return false;
            if ((toUv.count(s) != 0 && toUv[s] != u)
                || (toSculpt.count(u) != 0 && toSculpt[u] != s))
                return false;
        }
        return true;
    };
    const auto clash = [&](int32_t g, PolyFaceMatch a, int32_t h, PolyFaceMatch b) {
        for (const auto& [s, u] : pairs(g, a)) {
            for (const auto& [t, w] : pairs(h, b)) {
                if ((s == t) != (u == w))
                    return true;
            }
        }
        return false;
    };
    std::vector<int32_t> frontier;
    for (int32_t f = 0; f < faces; ++f) {
        if (state[f].pairing >= 0 || state[f].pairing == kPairingSplit) {
            if (state[f].pairing >= 0)
                taken.insert(state[f].uvFace);
            keep(f, state[f]);
            frontier.push_back(f);
        }
    }
    // The pieces of faces the UV file split are theirs.
    for (int32_t u = 0; u < match.m_splitPieceUsed.GetCount(); ++u) {
        if (match.m_splitPieceUsed[u] != 0)
            taken.insert(u);
    }
    CIndexed<bool> spoilt(static_cast<std::size_t>(faces), false);
    // What face f (matched as `with`) proposes across its edge to the face there.
    const auto from = [&](int32_t f, PolyFaceMatch with, const std::pair<int32_t, Use>& edge) {
        return Propose(sculpt, uv, match, f, with, edge.first, edge.second);
    };
    while (!frontier.empty()) {
        // Spoilt faces next to the frontier, in the frontier's order: one valid proposal
        // makes them ambiguous.
        std::set<int32_t> candidates;
        for (int32_t f : frontier) {
            for (const auto& edge : neighbours[f]) {
                const int32_t g = edge.second.face;
                if (state[g].pairing != kPairingNone)
                    continue;
                if (spoilt[g]) {
                    if (from(f, state[f], edge).pairing >= 0)
                        state[g] = { -1, kPairingAmbiguous };
                } else {
                    candidates.insert(g);
                }
            }
        }
        CIndexed<PolyFaceMatch> heard;
        CIndexed<int32_t> list(candidates.begin(), candidates.end());
        for (int32_t g : list) {
            std::vector<PolyFaceMatch> proposals;
            for (const auto& edge : neighbours[g]) {
                const int32_t h = edge.second.face;
                if (state[h].pairing < 0 && state[h].pairing != kPairingSplit)
                    continue;
                // h's own edge to g.
                for (const auto& back : neighbours[h]) {
                    if (back.first == edge.second.corner)
                        proposals.push_back(from(h, state[h], back));
                }
            }
            PolyFaceMatch view = kNothing;
            bool invalid = false;
            bool disagree = false;
            for (const PolyFaceMatch& p : proposals) {
                if (p.pairing < 0)
                    invalid = true;
                else if (view.pairing < 0)
                    view = p;
                else if (!Same(p, view))
                    disagree = true;
            }
            if (view.pairing >= 0 && (invalid || disagree))
                view = { -1, kPairingAmbiguous };
            heard.push_back(view);
        }
        CIndexed<bool> fails(list.size(), false);
        for (std::size_t n = 0; n < list.size(); ++n) {
            if (heard[n].pairing < 0)
                continue;
            if (taken.count(heard[n].uvFace) != 0 || !fits(list[n], heard[n]))
                fails[n] = true;
            // Faces across every edge of as many corners on both sides, where both have one.
            const int32_t m = Count(sculpt, list[n]);
            for (int32_t c = 0; c < m; ++c) {
                Use there {};
                Use uvThere {};
                const int32_t uvCorner = UvCorner(heard[n].pairing, c, m);
                const int32_t uvNext = UvCorner(heard[n].pairing, (c + 1) % m, m);
                const int32_t uvEdge = uvNext == (uvCorner + 1) % m ? uvCorner : uvNext;
                if (!Other(sculpt, list[n], c, there)
                    || !Other(uv, heard[n].uvFace, uvEdge, uvThere))
                    continue;
                // Across from a face the UV file split: the piece on that edge.
                if (state[there.face].pairing == kPairingSplit
                        ? uvThere.face
                            != SideOf(
                                sculpt, uv, match, there.face, state[there.face], there.corner)
                                   .face
                        : Count(sculpt, there.face) != Count(uv, uvThere.face))
                    fails[n] = true;
            }
            for (std::size_t o = 0; o < list.size(); ++o) {
                if (heard[o].pairing >= 0 && clash(list[n], heard[n], list[o], heard[o]))
                    fails[n] = true;
            }
            for (std::size_t o = 0; o < list.size(); ++o) {
                if (o != n && heard[o].pairing >= 0 && heard[o].uvFace == heard[n].uvFace)
                    fails[n] = true;
            }
            for (const auto& edge : neighbours[list[n]]) {
                for (std::size_t o = 0; o < list.size(); ++o) {
                    if (list[o] == edge.second.face && heard[o].pairing >= 0
                        && !Same(from(list[n], heard[n], edge), heard[o]))
                        fails[n] = true;
                }
            }
        }
        frontier.clear();
        for (std::size_t n = 0; n < list.size(); ++n) {
            const int32_t g = list[n];
            if (heard[n].pairing == kPairingNone) {
                spoilt[g] = true;
            } else if (heard[n].pairing == kPairingAmbiguous || fails[n]) {
                state[g] = { -1, kPairingAmbiguous };
            } else {
                state[g] = heard[n];
                taken.insert(heard[n].uvFace);
                keep(g, heard[n]);
                byMesh[g] = true;
                frontier.push_back(g);
            }
        }
    }
    // Every walked face held to its edges: the face across and the UV face across the UV
    // edge it stands for.
    const auto across = [&](int32_t g, PolyFaceMatch with, int32_t c) {
        const int32_t m = Count(sculpt, g);
        const int32_t uvCorner = UvCorner(with.pairing, c, m);
        const int32_t uvNext = UvCorner(with.pairing, (c + 1) % m, m);
        Use there {};
        Use uvThere {};
        const int32_t h = Other(sculpt, g, c, there) ? there.face : -1;
        const int32_t v
            = Other(uv, with.uvFace, uvNext == (uvCorner + 1) % m ? uvCorner : uvNext, uvThere)
            ? uvThere.face
            : -1;
        // The UV face the face across has on that edge: its own, or its piece there.
        int32_t hTakes = -1;
        if (h >= 0 && state[h].pairing >= 0)
            hTakes = state[h].uvFace;
        if (h >= 0 && state[h].pairing == kPairingSplit)
            hTakes = SideOf(sculpt, uv, match, h, state[h], there.corner).face;
        return std::tuple<int32_t, int32_t, int32_t> { h, v, hTakes };
    };
    // What the walk's outcome explains of each walked face's edges: the border of both
    // meshes, or across from a face without UVs a UV face missing or without texture
    // references.
    // Faces with an edge both files cross where the sculpt face across was left ambiguous
    // are given up.
    CIndexed<int32_t> explained(static_cast<std::size_t>(faces), 0);
    std::vector<int32_t> doubted;
    for (int32_t g = 0; g < faces; ++g) {
        if (!byMesh[g])
            continue;
        bool doubt = false;
        for (int32_t c = 0; c < Count(sculpt, g); ++c) {
            const auto [h, v, hTakes] = across(g, state[g], c);
            if ((h < 0 && v < 0) || ((v < 0 || !Textured(uv, v)) && hTakes < 0))
                ++explained[g];
            if (h >= 0 && v >= 0 && state[h].pairing == kPairingAmbiguous)
                doubt = true;
        }
        if (doubt)
            doubted.push_back(g);
    }
    for (int32_t g : doubted) {
        state[g] = { -1, kPairingAmbiguous };
        byMesh[g] = false;
    }
    // Then, until nothing changes, every walked face that fewer than two edges confirm, or
    // one where some other edge is not explained.
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t g = 0; g < faces; ++g) {
            if (!byMesh[g])
                continue;
            int32_t confirms = 0;
            for (int32_t c = 0; c < Count(sculpt, g); ++c) {
                const auto [h, v, hTakes] = across(g, state[g], c);
                confirms += v >= 0 && hTakes == v ? 1 : 0;
            }
            if (confirms >= 2 || (confirms == 1 && explained[g] + 1 == Count(sculpt, g)))
                continue;
            state[g] = { -1, kPairingAmbiguous };
            byMesh[g] = false;
            changed = true;
        }
    }
    match.m_matched = 0;
    match.m_ambiguous = 0;
    for (int32_t f = 0; f < faces; ++f) {
        match.m_faces[f] = state[f];
        match.m_matched += state[f].pairing >= 0 || state[f].pairing == kPairingSplit ? 1 : 0;
        match.m_ambiguous += state[f].pairing == kPairingAmbiguous ? 1 : 0;
    }
}
