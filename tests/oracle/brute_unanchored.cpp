/*
 * Pairs whole connected pieces of the sculpt that have no paired face with UV pieces of the same
 * connectivity. CEdges answers what lies across an edge for either mesh, Pieces groups faces by
 * it, and WalkWhole spreads one trial pairing of a piece's first face over the rest or refuses it.
 * The trials that survive are ranked by mean corner distance, and a clear winner is kept unless
 * another sculpt piece chose the same UV piece. Faces are written only after every piece has its
 * verdict, so the order of pieces does not decide a contest.
 */
#include "oracle/oracle.h"

#include "preserve/match.h"
#include "preserve/mesh.h"
#include "support/indexed_vector.h"
#include "topology/similarity_transform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// Names the edge from `corner` to the next corner of `face`.
struct Use {
    int32_t face;
    int32_t corner;
};

// What lies across an edge: another face's edge, nothing (a border), or a tangle.
enum class Kind { kCross, kOpen, kTangled };

// `other` has a meaning only for kCross; for the other kinds it is zeroed and looks like face 0,
// corner 0, so test `kind` first.
struct Across {
    Kind kind;
    Use other;
};

class CEdges {
public:
    explicit CEdges(const CPolyMesh& mesh)
        : m_mesh(mesh)
    {
        for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
            for (int32_t c = 0; c < Count(f); ++c) {
                const int32_t a = Vertex(f, c);
                const int32_t b = Vertex(f, c + 1);
                // Keyed by the lower vertex first, so faces running along an edge in opposite
                // directions meet under one key.
                m_uses[{ std::min(a, b), std::max(a, b) }].push_back({ f, c });
            }
        }
        // Counts corners over the whole mesh, so a vertex where two pieces touch has the corners
        // of both.
        for (int32_t c = 0; c < mesh.m_cornerVertices.GetCount(); ++c)
            ++m_valence[mesh.m_cornerVertices[c]];
    }
    int32_t Count(int32_t f) const { return m_mesh.m_faceStarts[f + 1] - m_mesh.m_faceStarts[f]; }
    int32_t Vertex(int32_t f, int32_t c) const
    {
        // The remainder lets callers ask for corner c + 1 without wrapping it: in a quad, corner 4
        // is corner 0.
        return m_mesh.m_cornerVertices[m_mesh.m_faceStarts[f] + c % Count(f)];
    }
    // Throws for a vertex no face uses; callers pass only vertices taken from faces.
    int32_t Valence(int32_t v) const { return m_valence.at(v); }
    Across Of(int32_t f, int32_t c) const
    {
        const int32_t a = Vertex(f, c);
        const int32_t b = Vertex(f, c + 1);
        if (a == b)
            return { Kind::kTangled, {} };
        const std::vector<Use>& uses = m_uses.at({ std::min(a, b), std::max(a, b) });
        if (uses.size() == 1)
            return { Kind::kOpen, {} };
        // Three or more uses, or one face meeting itself, give no single neighbour to step to.
        if (uses.size() != 2 || uses[0].face == uses[1].face)
            return { Kind::kTangled, {} };
        return { Kind::kCross, uses[0].face == f && uses[0].corner == c ? uses[1] : uses[0] };
    }
    // The connected pieces, each a list of faces, and each face's piece.
    void Pieces(CIndexed<CIndexed<int32_t>>& pieces, CIndexed<int32_t>& pieceOf) const
    {
        // Expects `pieces` to be empty, since piece numbers are taken from its size. Faces are
        // visited in order, so a piece's first entry is its lowest face.
        pieceOf.assign(static_cast<std::size_t>(m_mesh.FaceCount()), -1);
        for (int32_t f = 0; f < m_mesh.FaceCount(); ++f) {
            if (pieceOf[f] >= 0)
                continue;
            const auto p = static_cast<int32_t>(pieces.size());
            pieces.push_back({ f });
            pieceOf[f] = p;
            // The list being built is also the queue: its size is read again each round, and the
            // face number is copied out before push_back can move the elements.
            for (std::size_t n = 0; n < pieces[p].size(); ++n) {
                const int32_t g = pieces[p][n];
                for (int32_t c = 0; c < Count(g); ++c) {
                    const Across across = Of(g, c);
                    if (across.kind == Kind::kCross && pieceOf[across.other.face] < 0) {
                        pieceOf[across.other.face] = p;
                        pieces[p].push_back(across.other.face);
                    }
                }
            }
        }
    }

private:
    // Held by reference, so the mesh must outlive this object.
    const CPolyMesh& m_mesh;
    std::map<std::pair<int32_t, int32_t>, std::vector<Use>> m_uses;
    std::map<int32_t, int32_t> m_valence;
};

int32_t UvCorner(int32_t pairing, int32_t i, int32_t n)
{
    // A pairing holds the UV corner of corner 0 in its half and the direction in its parity. For n
    // = 4, pairing 3 starts at 1 and runs backwards: 1, 0, 3, 2. Adding n corrects the negative
    // remainder that r - i gives.
    const int32_t r = pairing / 2;
    return pairing % 2 == 0 ? (r + i) % n : ((r - i) % n + n) % n;
}

struct Correspondence {
    int32_t uvPiece;
    std::map<int32_t, PolyFaceMatch> faces;
    double mean;
};

// The whole piece walked from its first face laid on `with`; false where a rule breaks.
bool WalkWhole(const CEdges& s, const CEdges& u, const CIndexed<int32_t>& piece, PolyFaceMatch with,
    std::map<int32_t, PolyFaceMatch>& laid)
{
    // After a false return `laid` holds a partly walked piece and must not be used.
    laid.clear();
    laid[piece[0]] = with;
    CIndexed<int32_t> queue { piece[0] };
    for (std::size_t n = 0; n < queue.size(); ++n) {
        const int32_t g = queue[n];
        const PolyFaceMatch w = laid[g];
        const int32_t count = s.Count(g);
        for (int32_t c = 0; c < count; ++c) {
            const Across a = s.Of(g, c);
            // The UV edge between the corners c and c + 1 pair with.
            const int32_t j = UvCorner(w.pairing, c, count);
            const int32_t j1 = UvCorner(w.pairing, (c + 1) % count, count);
            const int32_t start = (j + 1) % count == j1 ? j : j1;
            const Across b = u.Of(w.uvFace, start);
            // A border must lie on a border and a tangle on a tangle, otherwise the two pieces are
            // not connected alike.
            if (a.kind != b.kind)
                return false;
            if (a.kind != Kind::kCross)
                continue;
            const int32_t h = a.other.face;
            const int32_t v = b.other.face;
            const int32_t m = s.Count(h);
            if (u.Count(v) != m)
                return false;
            // The pairing of v that puts h's ends of the shared edge where g's pairing does.
            const int32_t imageA = u.Vertex(w.uvFace, j);
            const int32_t imageB = u.Vertex(w.uvFace, j1);
            int32_t found = -1;
            for (int32_t q = 0; q < 2 * m; ++q) {
                const auto image = [&](int32_t k) {
                    const int32_t x = s.Vertex(h, k);
                    // Asked only about the two ends of the shared edge, matched by vertex number,
                    // so it does not matter which way h runs along it.
                    return x == s.Vertex(g, c) ? imageA : x == s.Vertex(g, c + 1) ? imageB : -1;
                };
                const int32_t k = a.other.corner;
                if (u.Vertex(v, UvCorner(q, k, m)) == image(k)
                    && u.Vertex(v, UvCorner(q, (k + 1) % m, m)) == image((k + 1) % m))
                    found = q;
            }
            if (found < 0)
                return false;
            const auto it = laid.find(h);
            // A face met again, also when looking back across the edge it was reached by, must get
            // the same partner and pairing, or the walk contradicts itself.
            if (it != laid.end()) {
                if (it->second.uvFace != v || it->second.pairing != found)
                    return false;
                continue;
            }
            laid[h] = { v, found };
            queue.push_back(h);
        }
    }
    // One UV face a sculpt face, one vertex a vertex both ways, with as many corners.
    std::set<int32_t> uvFaces;
    // The walk only checks across edges, so vertices are checked here: emplace returns the earlier
    // entry if there is one, and a different partner in it means one vertex would go to two.
    std::map<int32_t, int32_t> toUv;
    std::map<int32_t, int32_t> toSculpt;
    for (const auto& [f, w] : laid) {
        if (!uvFaces.insert(w.uvFace).second)
            return false;
        const int32_t count = s.Count(f);
        for (int32_t c = 0; c < count; ++c) {
            const int32_t x = s.Vertex(f, c);
            const int32_t y = u.Vertex(w.uvFace, UvCorner(w.pairing, c, count));
            if (s.Valence(x) != u.Valence(y))
                return false;
            if (toUv.emplace(x, y).first->second != y)
                return false;
            if (toSculpt.emplace(y, x).first->second != x)
                return false;
        }
    }
    return laid.size() == piece.size();
}

} // namespace

void MatchUnanchoredBrute(const CPolyMesh& sculpt, const CPolyMesh& uv,
    const SimilarityTransform* transform, CPolyMatch& match, CIndexed<bool>& byPieces)
{
    const int32_t faces = sculpt.FaceCount();
    byPieces.assign(static_cast<std::size_t>(faces), false);
    const CEdges s(sculpt);
    const CEdges u(uv);
    CIndexed<CIndexed<int32_t>> pieces;
    CIndexed<int32_t> pieceOf;
    s.Pieces(pieces, pieceOf);
    CIndexed<CIndexed<int32_t>> uvPieces;
    CIndexed<int32_t> uvPieceOf;
    u.Pieces(uvPieces, uvPieceOf);
    // Vertices joined through faces, to a fixpoint: a piece is looked at only where no
    // face of its part is paired.
    CIndexed<int32_t> part(static_cast<std::size_t>(sculpt.m_positions.GetCount()));
    // Each vertex starts as its own part and takes the lowest label in its faces. With face 7 9 4
    // before face 5 2 7, the first round gives 4, then 2, and the second brings 9 and 4 down to 2.
    // Labels only fall, so the rounds end.
    for (int32_t v = 0; v < sculpt.m_positions.GetCount(); ++v)
        part[v] = v;
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t f = 0; f < faces; ++f) {
            int32_t low = part[s.Vertex(f, 0)];
            for (int32_t c = 1; c < s.Count(f); ++c)
                low = std::min(low, part[s.Vertex(f, c)]);
            for (int32_t c = 0; c < s.Count(f); ++c) {
                changed = changed || part[s.Vertex(f, c)] != low;
                part[s.Vertex(f, c)] = low;
            }
        }
    }
    // Parts are wider than pieces: two pieces touching at a single vertex share a part, and a
    // paired face in one keeps the other from being tried.
    std::set<int32_t> anchoredParts;
    for (int32_t f = 0; f < faces; ++f) {
        if (match.m_faces[f].pairing >= 0)
            anchoredParts.insert(part[s.Vertex(f, 0)]);
    }
    std::set<int32_t> takenPieces;
    for (int32_t f = 0; f < faces; ++f) {
        if (match.m_faces[f].pairing >= 0)
            takenPieces.insert(uvPieceOf[match.m_faces[f].uvFace]);
    }
    const auto distance = [&](int32_t sv, int32_t uvVertex) {
        const ObjPoint p = sculpt.m_positions[sv];
        ObjPoint q = uv.m_positions[uvVertex];
        // The UV point is brought to the sculpt's placement; without a transform the two are
        // compared as they stand.
        if (transform != nullptr)
            q = transform->Apply(q);
        return std::sqrt(
            (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    };

    // Per sculpt piece: -1 nothing, -2 ambiguous, else the correspondence chosen.
    CIndexed<int32_t> verdict(pieces.size(), -1);
    CIndexed<Correspondence> chosen(pieces.size());
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const CIndexed<int32_t>& piece = pieces[p];
        bool anchored = false;
        bool unpaired = false;
        for (const int32_t f : piece) {
            anchored = anchored || match.m_faces[f].pairing >= 0;
            unpaired = unpaired || match.m_faces[f].pairing == kPairingNone;
        }
        if (anchored || !unpaired || anchoredParts.count(part[s.Vertex(piece[0], 0)]) != 0)
            continue;
        CIndexed<Correspondence> all;
        const int32_t n = s.Count(piece[0]);
        // Trying the first face alone is enough, because each trial settles the faces reached from
        // it across edges.
        for (int32_t v = 0; v < uv.FaceCount(); ++v) {
            if (u.Count(v) != n || takenPieces.count(uvPieceOf[v]) != 0)
                continue;
            for (int32_t q = 0; q < 2 * n; ++q) {
                Correspondence c { uvPieceOf[v], {}, 0.0 };
                if (!WalkWhole(s, u, piece, { v, q }, c.faces))
                    continue;
                // Without this a sculpt piece could settle on a portion of a larger UV piece.
                if (uvPieces[c.uvPiece].size() != piece.size())
                    continue;
                double sum = 0.0;
                int32_t corners = 0;
                for (const auto& [f, w] : c.faces) {
                    const int32_t count = s.Count(f);
                    for (int32_t k = 0; k < count; ++k) {
                        // Averaged over face corners, so a vertex weighs as often as faces use it.
                        sum += distance(
                            s.Vertex(f, k), u.Vertex(w.uvFace, UvCorner(w.pairing, k, count)));
                        ++corners;
                    }
                }
                c.mean = sum / corners;
                all.push_back(c);
            }
        }
        if (all.empty())
            continue;
        std::size_t nearest = 0;
        for (std::size_t k = 1; k < all.size(); ++k) {
            if (all[k].mean < all[nearest].mean)
                nearest = k;
        }
        bool clear = true;
        // With the nearest at 0.1, a rival at 0.15 makes the piece ambiguous and one at 0.25 does
        // not. Equal means fail too, even when both are 0, so a symmetric piece lying equally well
        // two ways stays undecided.
        for (std::size_t k = 0; k < all.size(); ++k)
            clear = clear && (k == nearest || all[k].mean > 2.0 * all[nearest].mean);
        // Later code looks only at the sign; a value of 0 or more means chosen[p] holds.
        verdict[p] = clear ? static_cast<int32_t>(p) : -2;
        chosen[p] = all[nearest];
    }
    std::map<int32_t, int32_t> times;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        if (verdict[p] >= 0)
            ++times[chosen[p].uvPiece];
    }
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        // No contender wins. `times` is complete before this loop and is not changed in it, so
        // each of them sees the same count.
        if (verdict[p] >= 0 && times[chosen[p].uvPiece] > 1)
            verdict[p] = -2;
        for (const int32_t f : pieces[p]) {
            if (match.m_faces[f].pairing != kPairingNone)
                continue;
            if (verdict[p] == -2) {
                match.m_faces[f] = { -1, kPairingAmbiguous };
            } else if (verdict[p] >= 0) {
                const PolyFaceMatch w = chosen[p].faces.at(f);
                bool textured = true;
                for (int32_t c = uv.m_faceStarts[w.uvFace]; c < uv.m_faceStarts[w.uvFace + 1]; ++c)
                    textured = textured && uv.m_cornerTex[c] >= 0;
                // A face whose partner lacks texture on some corner stays unpaired, while the rest
                // of its piece is still paired.
                if (textured) {
                    match.m_faces[f] = w;
                    byPieces[f] = true;
                }
            }
        }
    }
    // Counted afresh over all faces, which takes in both the earlier pairings and those just made.
    match.m_matched = 0;
    match.m_ambiguous = 0;
    for (int32_t f = 0; f < faces; ++f) {
        match.m_matched += match.m_faces[f].pairing >= 0 ? 1 : 0;
        match.m_ambiguous += match.m_faces[f].pairing == kPairingAmbiguous ? 1 : 0;
    }
}
