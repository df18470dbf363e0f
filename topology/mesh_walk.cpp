#include "topology/mesh_walk.h"

#include "common/unused_faces.h"
#include "framework/side_task.h"
#include "topology/edge_table.h"
#include "topology/spots.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr PolyFaceMatch kNoProposal { -1, kPairingNone };
// The share of the walk's meter the tables take.
constexpr double kTablesShare = 0.3;

// Which spot of the other file each spot (see spots.h) of one file stands for, as the
// matched faces say: a face may take a partner only where its corners agree with it, so a walk that
// took a wrong turn (the UV package split a quad along its other diagonal) meets the
// vertices it names wrongly. Claims of one round are compared with each other before any
// is kept, so that the outcome does not depend on the order of the round's list.
class CVertexMap {
public:
    explicit CVertexMap(int32_t vertices)
    {
        m_map.SetSizeForOverwrite(vertices);
        std::fill(m_map.GetData(), m_map.GetData() + vertices, kUnset);
        m_claimRound.SetSize(vertices);
        m_claimValue.SetSizeForOverwrite(vertices);
    }
    void Keep(int32_t a, int32_t b)
    {
        int32_t& to = m_map.GetData()[a];
        to = to == kUnset || to == b ? b : kClash;
    }
    bool Fits(int32_t a, int32_t b) const
    {
        const int32_t to = m_map.GetData()[a];
        return to == kUnset || to == b;
    }
    void Claim(int32_t a, int32_t b, int32_t round)
    {
        if (m_claimRound.GetData()[a] != round) {
            m_claimRound.GetData()[a] = round;
            m_claimValue.GetData()[a] = b;
        } else if (m_claimValue.GetData()[a] != b) {
            m_claimValue.GetData()[a] = kClash;
        }
    }
    bool Clashed(int32_t a, int32_t round) const
    {
        return m_claimRound.GetData()[a] == round && m_claimValue.GetData()[a] == kClash;
    }

private:
    static constexpr int32_t kUnset = -1;
    // Matched faces named two vertices: nothing fits any more.
    static constexpr int32_t kClash = -2;
    CArray<int32_t> m_map;
    CArray<int32_t> m_claimRound;
    // The spot claimed in m_claimRound, or kClash once two were.
    CArray<int32_t> m_claimValue;
};

class CMeshWalk {
public:
    CMeshWalk(const CPolyMesh& sculpt, const CPolyMesh& uv, CPolyMatch& match,
        CArray<FaceSource>& sources, const CStageMeter& meter)
        : m_sculpt(sculpt)
        , m_uv(uv)
        , m_match(match)
        , m_sources(sources)
        , m_meter(meter)
    {
    }

    // False when the meter asked to stop.
    bool Run();

private:
    // What matched face `from` (paired as `with`) proposes for the sculpt face across its
    // corner `corner`; kNoProposal when nothing valid.
    PolyFaceMatch Propose(int32_t from, PolyFaceMatch with, int32_t corner) const;
    // The proposal every matched neighbour of open face `face` agrees on, or a negative
    // pairing: kPairingNone when none proposed anything valid, kPairingAmbiguous when they
    // disagree.
    PolyFaceMatch Hear(int32_t face) const;
    // Whether every edge of `face`, paired as `with`, has on its other side a face of as many
    // corners as the corresponding UV edge has, where both have one: a walk that took a
    // wrong turn where the UV file's faces are joined otherwise meets faces of other sizes.
    bool SameSurroundings(int32_t face, PolyFaceMatch with) const;
    // The UV corner whose edge stands for the edge from corner `c` of a face of `n` corners
    // paired as `with`.
    int32_t UvEdge(PolyFaceMatch with, int32_t c, int32_t n) const
    {
        const int32_t j = PairedCorner(with.pairing, c, n);
        const int32_t j1 = PairedCorner(with.pairing, c + 1 == n ? 0 : c + 1, n);
        return m_uv.FirstCorner(with.uvFace) + (j1 == (j + 1 == n ? 0 : j + 1) ? j : j1);
    }
    // Where face `face` of `n` corners, taking UVs as `with`, lays its edge from corner c:
    // the UV corner starting the UV edge that stands for it, and the UV corner on c in the
    // UV face that has that edge (for a face the UV file split, the piece on that edge).
    struct Seat {
        int32_t edge;
        int32_t on;
    };
    Seat SeatOf(int32_t face, PolyFaceMatch with, int32_t c, int32_t n) const
    {
        if (with.pairing == kPairingSplit) {
            const int32_t corner = m_sculpt.FirstCorner(face) + c;
            return { m_match.m_splitEdge[corner], m_match.m_splitOn[corner] };
        }
        const int32_t j = PairedCorner(with.pairing, c, n);
        return { UvEdge(with, c, n), m_uv.FirstCorner(with.uvFace) + j };
    }
    // Unpairs, as ambiguous, every walked face its edges do not confirm (see mesh_walk.h),
    // to the fixpoint.
    void DropUnconfirmed();
    // Calls pair(sculpt vertex, UV vertex) for every corner of `face` paired as `with`.
    template <class Pair> void ForEachCorner(int32_t face, PolyFaceMatch with, Pair&& pair) const
    {
        const int32_t first = m_sculpt.FirstCorner(face);
        const int32_t n = m_sculpt.CornerCount(face);
        for (int32_t c = 0; c < n; ++c) {
            pair(m_sculpt.m_cornerVertices.GetData()[first + c],
                m_uv.m_cornerVertices.GetData()[SeatOf(face, with, c, n).on]);
        }
    }

    const CPolyMesh& m_sculpt;
    const CPolyMesh& m_uv;
    CPolyMatch& m_match;
    CArray<FaceSource>& m_sources;
    const CStageMeter& m_meter;
    CEdgeTable m_sculptEdges;
    CEdgeTable m_uvEdges;
};

PolyFaceMatch CMeshWalk::Propose(int32_t from, PolyFaceMatch with, int32_t corner) const
{
    const int32_t across = m_sculptEdges.Across(corner);
    assert(across >= 0 && TakesUvs(with));
    const int32_t fromFirst = m_sculpt.FirstCorner(from);
    const int32_t n = m_sculpt.CornerCount(from);
    const int32_t i = corner - fromFirst;
    // The UV edge, named by the corner it starts from, and the UV corner on corner i.
    const Seat seat = SeatOf(from, with, i, n);
    const int32_t uvAcross = m_uvEdges.Across(seat.edge);
    if (uvAcross < 0)
        return kNoProposal;
    const int32_t to = m_sculptEdges.FaceOf(across);
    const int32_t uvTo = m_uvEdges.FaceOf(uvAcross);
    const int32_t m = m_sculpt.CornerCount(to);
    if (m_uv.CornerCount(uvTo) != m || !m_uv.HasTexture(uvTo))
        return kNoProposal;
    const int32_t* sculptVertices = m_sculpt.m_cornerVertices.GetData();
    const int32_t* uvVertices = m_uv.m_cornerVertices.GetData();
    // Corner k of the face across starts the shared edge; so does corner t (to t1)
    // of the UV face across.
    const int32_t toFirst = m_sculpt.FirstCorner(to);
    const int32_t k = across - toFirst;
    const int32_t uvToFirst = m_uv.FirstCorner(uvTo);
    const int32_t t = uvAcross - uvToFirst;
    const int32_t t1 = t + 1 == m ? 0 : t + 1;
    // The UV corner of `to` on sculpt vertex i of `from`, and the one on i1.
    const bool uvSame = uvVertices[uvToFirst + t] == uvVertices[seat.on];
    const int32_t onI = uvSame ? t : t1;
    const int32_t onI1 = uvSame ? t1 : t;
    const bool sculptSame = sculptVertices[toFirst + k] == sculptVertices[fromFirst + i];
    const int32_t onK = sculptSame ? onI : onI1;
    const int32_t onK1 = sculptSame ? onI1 : onI;
    // Two neighbouring corners fix the rotation and the direction.
    if (onK1 == (onK + 1 == m ? 0 : onK + 1)) {
        const int32_t r = onK - k < 0 ? onK - k + m : onK - k;
        return { uvTo, 2 * r };
    }
    const int32_t r = onK + k >= m ? onK + k - m : onK + k;
    return { uvTo, 2 * r + 1 };
}

bool CMeshWalk::SameSurroundings(int32_t face, PolyFaceMatch with) const
{
    const int32_t first = m_sculpt.FirstCorner(face);
    const int32_t n = m_sculpt.CornerCount(face);
    const int32_t uvFirst = m_uv.FirstCorner(with.uvFace);
    for (int32_t c = 0; c < n; ++c) {
        const int32_t across = m_sculptEdges.Across(first + c);
        const int32_t j = PairedCorner(with.pairing, c, n);
        const int32_t j1 = PairedCorner(with.pairing, c + 1 == n ? 0 : c + 1, n);
        const int32_t uvAcross
            = m_uvEdges.Across(uvFirst + (j1 == (j + 1 == n ? 0 : j + 1) ? j : j1));
        if (across < 0 || uvAcross < 0)
            continue;
        // Across from a face the UV file split, the UV face across is the piece on that
        // edge, which has fewer corners: the face proposed it, so it is seen to already.
        const int32_t h = m_sculptEdges.FaceOf(across);
        if (m_match.m_faces[h].pairing != kPairingSplit
            && m_sculpt.CornerCount(h) != m_uv.CornerCount(m_uvEdges.FaceOf(uvAcross)))
            return false;
    }
    return true;
}

PolyFaceMatch CMeshWalk::Hear(int32_t face) const
{
    const PolyFaceMatch* faces = m_match.m_faces.GetData();
    const int32_t first = m_sculpt.FirstCorner(face);
    const int32_t last = m_sculpt.FirstCorner(face + 1);
    PolyFaceMatch heard = kNoProposal;
    bool invalid = false;
    for (int32_t c = first; c < last; ++c) {
        const int32_t across = m_sculptEdges.Across(c);
        if (across < 0)
            continue;
        const int32_t from = m_sculptEdges.FaceOf(across);
        if (!TakesUvs(faces[from]))
            continue;
        const PolyFaceMatch proposal = Propose(from, faces[from], across);
        if (proposal.pairing < 0) {
            invalid = true;
        } else if (heard.pairing < 0) {
            heard = proposal;
        } else if (proposal.uvFace != heard.uvFace || proposal.pairing != heard.pairing) {
            return { -1, kPairingAmbiguous };
        }
    }
    if (heard.pairing >= 0 && invalid)
        return { -1, kPairingAmbiguous };
    return heard;
}

bool CMeshWalk::Run()
{
    const int32_t faceCount = m_sculpt.FaceCount();
    PolyFaceMatch* faces = m_match.m_faces.GetData();
    // The walk only matters from a matched face to an open one.
    bool any = false;
    bool open = false;
    for (int32_t f = 0; f < faceCount; ++f) {
        any = any || TakesUvs(faces[f]);
        open = open || faces[f].pairing == kPairingNone;
    }
    if (!any || !open)
        return true;
    // Each file's tables on a core of its own.
    CArray<int32_t> sculptSpots;
    CArray<int32_t> uvSpots;
    {
        CSideTask uvTables([&] {
            m_uvEdges.Build(m_uv);
            FindSpots(m_uv, uvSpots);
        });
        m_sculptEdges.Build(m_sculpt);
        FindSpots(m_sculpt, sculptSpots);
        uvTables.Join();
        uvTables.Rethrow();
    }
    if (!m_meter.Report(kTablesShare))
        return false;

    // Per UV face: kTaken once a matched face has it, else the last round's claim (see
    // below), else 0.
    CArray<int32_t> uvClaims;
    uvClaims.SetSize(m_uv.FaceCount());
    int32_t* claims = uvClaims.GetData();
    constexpr int32_t kTaken = 1;
    // Per sculpt face: the last round it was a candidate in, and where in that round's list.
    CArray<int32_t> candidateRound;
    candidateRound.SetSize(faceCount);
    int32_t* round = candidateRound.GetData();
    CArray<int32_t> candidateSlot;
    candidateSlot.SetSizeForOverwrite(faceCount);
    int32_t* slot = candidateSlot.GetData();
    // Open faces that heard only proposals that lead nowhere: such a neighbour stays, so
    // they can never take a face; one valid proposal later makes them ambiguous.
    CArray<uint8_t> spoiltFaces;
    spoiltFaces.SetSize(faceCount);
    uint8_t* spoilt = spoiltFaces.GetData();
    FaceSource* source = m_sources.GetData();

    CVertexMap toUv(m_sculpt.m_positions.GetCount());
    CVertexMap toSculpt(m_uv.m_positions.GetCount());
    const int32_t* sculptSpot = sculptSpots.GetData();
    const int32_t* uvSpot = uvSpots.GetData();
    // How many corners stand on each spot, in each file: where a file joined its faces
    // otherwise (a quad split along its other diagonal), the spots around differ in this, so
    // no face there is walked into.
    CArray<int32_t> sculptValences;
    CArray<int32_t> uvValences;
    const auto countValences
        = [](const CPolyMesh& mesh, const int32_t* spot, CArray<int32_t>& valences) {
              valences.SetSize(mesh.m_positions.GetCount());
              int32_t* count = valences.GetData();
              const int32_t* vertices = mesh.m_cornerVertices.GetData();
              for (int32_t c = 0; c < mesh.m_cornerVertices.GetCount(); ++c)
                  ++count[spot[vertices[c]]];
          };
    countValences(m_sculpt, sculptSpot, sculptValences);
    countValences(m_uv, uvSpot, uvValences);
    // A face the UV file split stands once on each spot of its corners, and its pieces as
    // often as they have corners there: counted as the one face, the spots compare.
    if (!m_match.m_splitPieceUsed.IsEmpty()) {
        int32_t* count = uvValences.GetData();
        const int32_t* uvVertices = m_uv.m_cornerVertices.GetData();
        for (int32_t u = 0; u < m_uv.FaceCount(); ++u) {
            if (m_match.m_splitPieceUsed[u] == 0)
                continue;
            for (int32_t c = m_uv.FirstCorner(u); c < m_uv.FirstCorner(u + 1); ++c)
                --count[uvSpot[uvVertices[c]]];
        }
        for (int32_t f = 0; f < faceCount; ++f) {
            if (faces[f].pairing != kPairingSplit)
                continue;
            for (int32_t c = m_sculpt.FirstCorner(f); c < m_sculpt.FirstCorner(f + 1); ++c)
                ++count[uvSpot[uvVertices[m_match.m_splitOn[c]]]];
        }
    }
    const int32_t* sculptValence = sculptValences.GetData();
    const int32_t* uvValence = uvValences.GetData();
    // How many ends of border edges (edges of one face only) meet at each spot of each
    // mesh: where the UV file lacks faces the sculpt has, more of its border meets there,
    // and the UV spot may have fewer corners than the sculpt's. Where the borders are the
    // same, a diagonal split the other way beside them can look just like that, so there
    // the counts must be equal.
    const auto markBorders = [](const CPolyMesh& mesh, const CEdgeTable& edges, const int32_t* spot,
                                 CArray<int32_t>& borders) {
        borders.SetSize(mesh.m_positions.GetCount());
        int32_t* border = borders.GetData();
        const int32_t* vertices = mesh.m_cornerVertices.GetData();
        for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
            const int32_t first = mesh.FirstCorner(f);
            const int32_t last = mesh.FirstCorner(f + 1) - 1;
            for (int32_t c = first; c <= last; ++c) {
                if (edges.Across(c) != kEdgeOpen)
                    continue;
                ++border[spot[vertices[c]]];
                ++border[spot[vertices[c == last ? first : c + 1]]];
            }
        }
    };
    CArray<int32_t> uvBorders;
    markBorders(m_uv, m_uvEdges, uvSpot, uvBorders);
    const int32_t* uvBorder = uvBorders.GetData();
    CArray<int32_t> sculptBorders;
    markBorders(m_sculpt, m_sculptEdges, sculptSpot, sculptBorders);
    const int32_t* sculptBorder = sculptBorders.GetData();
    const auto sameValence = [&](int32_t s, int32_t u) {
        return sculptValence[s] == uvValence[u]
            || (sculptValence[s] > uvValence[u] && uvBorder[u] > sculptBorder[s]);
    };
    // Corners as spots of both files.
    const auto forEachSpot = [&](int32_t face, PolyFaceMatch with, auto&& pair) {
        ForEachCorner(face, with, [&](int32_t s, int32_t u) { pair(sculptSpot[s], uvSpot[u]); });
    };
    const auto keep = [&](int32_t s, int32_t u) {
        toUv.Keep(s, u);
        toSculpt.Keep(u, s);
    };

    CArray<int32_t> frontier;
    CArray<int32_t> candidates;
    CArray<PolyFaceMatch> heard;
    CArray<uint8_t> takes;
    for (int32_t f = 0; f < faceCount; ++f) {
        if (TakesUvs(faces[f])) {
            if (faces[f].pairing >= 0)
                claims[faces[f].uvFace] = kTaken;
            forEachSpot(f, faces[f], keep);
            frontier.AddDoubling(f);
        }
    }
    // A piece of a face the UV file split is that face's, as a partner is.
    for (int32_t u = 0; u < m_match.m_splitPieceUsed.GetCount(); ++u) {
        if (m_match.m_splitPieceUsed[u] != 0)
            claims[u] = kTaken;
    }
    // How many faces the rounds have decided, of those open, for the meter.
    int32_t openCount = 0;
    for (int32_t f = 0; f < faceCount; ++f)
        openCount += faces[f].pairing == kPairingNone ? 1 : 0;
    int64_t decided = 0;
    for (int32_t r = 1; frontier.GetCount() > 0; ++r) {
        decided += candidates.GetCount();
        const double done = static_cast<double>(std::min<int64_t>(decided, openCount)) / openCount;
        if (!m_meter.Report(kTablesShare + (1.0 - kTablesShare) * done))
            return false;
        candidates.RemoveAll();
        for (int32_t n = 0; n < frontier.GetCount(); ++n) {
            const int32_t f = frontier[n];
            for (int32_t c = m_sculpt.FirstCorner(f); c < m_sculpt.FirstCorner(f + 1); ++c) {
                const int32_t across = m_sculptEdges.Across(c);
                if (across < 0)
                    continue;
                const int32_t g = m_sculptEdges.FaceOf(across);
                if (faces[g].pairing != kPairingNone)
                    continue;
                if (spoilt[g] != 0) {
                    if (Propose(f, faces[f], c).pairing >= 0)
                        faces[g] = { -1, kPairingAmbiguous };
                } else if (round[g] != r) {
                    round[g] = r;
                    slot[g] = candidates.GetCount();
                    candidates.AddDoubling(g);
                }
            }
        }
        const int32_t count = candidates.GetCount();
        heard.SetSizeForOverwrite(count);
        takes.SetSizeForOverwrite(count);
        // This round's claims: `once` for a UV face proposed once, once + 1 for more.
        const int32_t once = 2 * r + 2;
        for (int32_t n = 0; n < count; ++n) {
            heard[n] = Hear(candidates[n]);
            takes[n] = heard[n].pairing >= 0 ? 1 : 0;
            if (takes[n] == 0)
                continue;
            int32_t& claim = claims[heard[n].uvFace];
            if (claim != kTaken)
                claim = claim == once || claim == once + 1 ? once + 1 : once;
            forEachSpot(candidates[n], heard[n], [&](int32_t s, int32_t u) {
                toUv.Claim(s, u, r);
                toSculpt.Claim(u, s, r);
            });
        }
        // Every check reads what the candidates heard, not what the others decided: the
        // outcome does not depend on the order of the list.
        for (int32_t n = 0; n < count; ++n) {
            if (takes[n] == 0)
                continue;
            if (claims[heard[n].uvFace] != once) {
                takes[n] = 2;
                continue;
            }
            const int32_t g = candidates[n];
            bool fits = true;
            forEachSpot(g, heard[n], [&](int32_t s, int32_t u) {
                fits = fits && toUv.Fits(s, u) && toSculpt.Fits(u, s) && !toUv.Clashed(s, r)
                    && !toSculpt.Clashed(u, r) && sameValence(s, u);
            });
            if (!fits || !SameSurroundings(g, heard[n])) {
                takes[n] = 2;
                continue;
            }
            for (int32_t c = m_sculpt.FirstCorner(g); c < m_sculpt.FirstCorner(g + 1); ++c) {
                const int32_t across = m_sculptEdges.Across(c);
                if (across < 0)
                    continue;
                const int32_t h = m_sculptEdges.FaceOf(across);
                if (round[h] != r || faces[h].pairing != kPairingNone)
                    continue;
                const PolyFaceMatch other = heard[slot[h]];
                if (other.pairing < 0)
                    continue;
                const PolyFaceMatch fromG = Propose(g, heard[n], c);
                if (fromG.uvFace != other.uvFace || fromG.pairing != other.pairing) {
                    takes[n] = 2;
                    break;
                }
            }
        }
        frontier.RemoveAll();
        for (int32_t n = 0; n < count; ++n) {
            const int32_t g = candidates[n];
            if (heard[n].pairing == kPairingNone) {
                spoilt[g] = 1;
            } else if (heard[n].pairing == kPairingAmbiguous || takes[n] == 2) {
                faces[g] = { -1, kPairingAmbiguous };
            } else {
                faces[g] = heard[n];
                claims[heard[n].uvFace] = kTaken;
                forEachSpot(g, heard[n], keep);
                source[g] = FaceSource::kMesh;
                frontier.AddDoubling(g);
            }
        }
    }
    DropUnconfirmed();
    return m_meter.Report(1.0);
}

void CMeshWalk::DropUnconfirmed()
{
    const int32_t faceCount = m_sculpt.FaceCount();
    PolyFaceMatch* faces = m_match.m_faces.GetData();
    FaceSource* source = m_sources.GetData();
    // Calls edge(face across or -1, UV face across or -1, the UV face the face across has
    // on that edge or -1) for every edge of walked face g.
    const auto forEachEdge = [&](int32_t g, auto&& edge) {
        const int32_t first = m_sculpt.FirstCorner(g);
        const int32_t n = m_sculpt.CornerCount(g);
        for (int32_t c = 0; c < n; ++c) {
            const int32_t across = m_sculptEdges.Across(first + c);
            const int32_t uvAcross = m_uvEdges.Across(UvEdge(faces[g], c, n));
            const int32_t h = across >= 0 ? m_sculptEdges.FaceOf(across) : -1;
            int32_t hTakes = -1;
            if (h >= 0 && faces[h].pairing >= 0)
                hTakes = faces[h].uvFace;
            else if (h >= 0 && faces[h].pairing == kPairingSplit)
                hTakes = m_uvEdges.FaceOf(m_match.m_splitEdge[across]);
            edge(h, uvAcross >= 0 ? m_uvEdges.FaceOf(uvAcross) : -1, hTakes);
        }
    };
    // Per walked face: how many of its edges confirm it (the faces across are each other's),
    // or kDropped; and how many others the outcome of the walk explains: the border of both
    // meshes, or a UV face missing or without texture references across from a face without
    // UVs (a hole of the UV file). A face is doubted, and given up at once, where across an
    // edge both files cross the sculpt face was left ambiguous.
    CArray<int32_t> confirmations;
    confirmations.SetSize(faceCount);
    int32_t* confirms = confirmations.GetData();
    CArray<int32_t> explanations;
    explanations.SetSize(faceCount);
    int32_t* explained = explanations.GetData();
    constexpr int32_t kDropped = -1;
    // One confirmation is enough only where every other edge is explained.
    const auto enough = [&](int32_t g) {
        return confirms[g] >= 2
            || (confirms[g] == 1 && explained[g] + 1 == m_sculpt.CornerCount(g));
    };
    CArray<int32_t> queue;
    for (int32_t g = 0; g < faceCount; ++g) {
        if (source[g] != FaceSource::kMesh)
            continue;
        bool doubted = false;
        forEachEdge(g, [&](int32_t h, int32_t v, int32_t hTakes) {
            doubted = doubted || (h >= 0 && v >= 0 && faces[h].pairing == kPairingAmbiguous);
            confirms[g] += v >= 0 && hTakes == v ? 1 : 0;
            // (The UV face's texture references only read where they can matter.)
            explained[g]
                += (h < 0 && v < 0) || (hTakes < 0 && (v < 0 || !m_uv.HasTexture(v))) ? 1 : 0;
        });
        if (doubted || !enough(g)) {
            confirms[g] = kDropped;
            queue.AddDoubling(g);
        }
    }
    // Faces dropped so far are unpaired in one go, since everything above was read from the
    // walk's outcome; then each drop may leave a neighbour it confirmed short, and so on
    // (confirmations only fall, so the faces left do not depend on the order).
    // The UV face each dropped face had.
    CArray<int32_t> lostUvFaces;
    lostUvFaces.SetSizeForOverwrite(faceCount);
    int32_t* lostUv = lostUvFaces.GetData();
    const auto drop = [&](int32_t g) {
        lostUv[g] = faces[g].uvFace;
        faces[g] = { -1, kPairingAmbiguous };
    };
    for (int32_t n = 0; n < queue.GetCount(); ++n)
        drop(queue[n]);
    for (int32_t n = 0; n < queue.GetCount(); ++n) {
        const int32_t g = queue[n];
        source[g] = FaceSource::kNone;
        const int32_t first = m_sculpt.FirstCorner(g);
        for (int32_t c = first; c < m_sculpt.FirstCorner(g + 1); ++c) {
            const int32_t across = m_sculptEdges.Across(c);
            if (across < 0)
                continue;
            const int32_t h = m_sculptEdges.FaceOf(across);
            if (source[h] != FaceSource::kMesh || confirms[h] == kDropped)
                continue;
            // Whether h's edge to g confirmed it: g's UV face lies across that UV edge.
            const int32_t hn = m_sculpt.CornerCount(h);
            const int32_t k = across - m_sculpt.FirstCorner(h);
            const int32_t uvAcross = m_uvEdges.Across(UvEdge(faces[h], k, hn));
            if (uvAcross < 0 || m_uvEdges.FaceOf(uvAcross) != lostUv[g])
                continue;
            --confirms[h];
            if (!enough(h)) {
                confirms[h] = kDropped;
                drop(h);
                queue.AddDoubling(h);
            }
        }
    }
}

} // namespace

bool WalkMesh(const CPolyMesh& sculpt, const CPolyMesh& uv, CPolyMatch& match,
    CArray<FaceSource>& sources, const CStageMeter& meter)
{
    assert(
        sources.GetCount() == sculpt.FaceCount() && match.m_faces.GetCount() == sculpt.FaceCount());
    if (!CMeshWalk(sculpt, uv, match, sources, meter).Run())
        return false;
    RecountPolyMatch(uv, match);
    return true;
}

void RecountPolyMatch(const CPolyMesh& uv, CPolyMatch& match)
{
    const PolyFaceMatch* faces = match.m_faces.GetData();
    const int32_t faceCount = match.m_faces.GetCount();
    match.m_matched = 0;
    match.m_ambiguous = 0;
    for (int32_t f = 0; f < faceCount; ++f) {
        match.m_matched += TakesUvs(faces[f]) ? 1 : 0;
        match.m_ambiguous += faces[f].pairing == kPairingAmbiguous ? 1 : 0;
    }
    match.m_unusedUvFaces = CountUnusedUvFaces(match, uv);
}
