#include "topology/mesh_walk.h"

#include "common/unused_faces.h"
#include "framework/chunk_pool.h"
#include "framework/side_task.h"
#include "framework/thread_count.h"
#include "topology/edge_table.h"
#include "topology/spots.h"
#include "topology/spread_work.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <vector>

namespace {

constexpr PolyFaceMatch kNoProposal { -1, kPairingNone };
// The share of the walk's meter the tables take.
constexpr double kTablesShare = 0.3;
// A round's steps split into chunks of at least this many faces, at most this many chunks.
constexpr int32_t kLeastFaces = 64;
constexpr int32_t kMostChunks = 64;

// Which spot of the other file each spot (see spots.h) of one file stands for, as the
// matched faces say: a face may take a partner only where its corners agree with it, so a walk that
// took a wrong turn (the UV package split a quad along its other diagonal) meets the
// vertices it names wrongly. Claims of one round are compared with each other before any
// is kept, so that the outcome does not depend on the order of the round's list. Keep and
// Claim may run on several threads at once: each is one atomic step whose outcome does not
// depend on the order of the calls.
class CVertexMap {
public:
    explicit CVertexMap(int32_t vertices)
    {
        m_map.SetSizeForOverwrite(vertices);
        std::fill(m_map.GetData(), m_map.GetData() + vertices, kUnset);
        m_claims.SetSizeForOverwrite(vertices);
        std::fill(m_claims.GetData(), m_claims.GetData() + vertices, kUnset);
    }
    void Keep(int32_t a, int32_t b) { Merge(m_map.GetData()[a], b); }
    bool Fits(int32_t a, int32_t b) const
    {
        const int32_t to = m_map.GetData()[a];
        return to == kUnset || to == b;
    }
    // A claim of this round; Forget takes it back once the round is over, so that the next
    // starts with none.
    void Claim(int32_t a, int32_t b) { Merge(m_claims.GetData()[a], b); }
    void Forget(int32_t a)
    {
        std::atomic_ref<int32_t>(m_claims.GetData()[a]).store(kUnset, std::memory_order_relaxed);
    }
    bool Clashed(int32_t a) const { return m_claims.GetData()[a] == kClash; }

private:
    static constexpr int32_t kUnset = -1;
    // Two vertices were named: nothing fits any more.
    static constexpr int32_t kClash = -2;
    // `to` becomes b when unset or b already, else kClash.
    static void Merge(int32_t& to, int32_t b)
    {
        std::atomic_ref<int32_t> slot(to);
        int32_t was = slot.load(std::memory_order_relaxed);
        for (;;) {
            const int32_t now = was == kUnset || was == b ? b : kClash;
            if (now == was || slot.compare_exchange_weak(was, now, std::memory_order_relaxed))
                return;
        }
    }
    CArray<int32_t> m_map;
    // This round's claims: the spot claimed, or kClash once two were.
    CArray<int32_t> m_claims;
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
    void DropUnconfirmed(CChunkPool& pool);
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
    // Per UV face: 1 when it has texture references, read once.
    CArray<uint8_t> m_uvTextured;
};

PolyFaceMatch CMeshWalk::Propose(int32_t from, PolyFaceMatch with, int32_t corner) const
{
    const EdgeEnd across = m_sculptEdges.AcrossEnd(corner);
    assert(across.corner >= 0 && TakesUvs(with));
    const int32_t fromFirst = m_sculpt.FirstCorner(from);
    const int32_t n = m_sculpt.CornerCount(from);
    const int32_t i = corner - fromFirst;
    // The UV edge, named by the corner it starts from, and the UV corner on corner i.
    const Seat seat = SeatOf(from, with, i, n);
    const EdgeEnd uvAcross = m_uvEdges.AcrossEnd(seat.edge);
    if (uvAcross.corner < 0)
        return kNoProposal;
    const int32_t to = across.face;
    const int32_t uvTo = uvAcross.face;
    const int32_t m = m_sculpt.CornerCount(to);
    if (m_uv.CornerCount(uvTo) != m || m_uvTextured.GetData()[uvTo] == 0)
        return kNoProposal;
    const int32_t* sculptVertices = m_sculpt.m_cornerVertices.GetData();
    const int32_t* uvVertices = m_uv.m_cornerVertices.GetData();
    // Corner k of the face across starts the shared edge; so does corner t (to t1)
    // of the UV face across.
    const int32_t toFirst = m_sculpt.FirstCorner(to);
    const int32_t k = across.corner - toFirst;
    const int32_t uvToFirst = m_uv.FirstCorner(uvTo);
    const int32_t t = uvAcross.corner - uvToFirst;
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
        const EdgeEnd across = m_sculptEdges.AcrossEnd(first + c);
        const int32_t j = PairedCorner(with.pairing, c, n);
        const int32_t j1 = PairedCorner(with.pairing, c + 1 == n ? 0 : c + 1, n);
        const EdgeEnd uvAcross
            = m_uvEdges.AcrossEnd(uvFirst + (j1 == (j + 1 == n ? 0 : j + 1) ? j : j1));
        if (across.corner < 0 || uvAcross.corner < 0)
            continue;
        // Across from a face the UV file split, the UV face across is the piece on that
        // edge, which has fewer corners: the face proposed it, so it is seen to already.
        const int32_t h = across.face;
        if (m_match.m_faces.GetData()[h].pairing != kPairingSplit
            && m_sculpt.CornerCount(h) != m_uv.CornerCount(uvAcross.face))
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
        const EdgeEnd across = m_sculptEdges.AcrossEnd(c);
        if (across.corner < 0)
            continue;
        const int32_t from = across.face;
        if (!TakesUvs(faces[from]))
            continue;
        const PolyFaceMatch proposal = Propose(from, faces[from], across.corner);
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
    // The edge tables one after the other, each on every core, so that only one holds
    // its lists at a time; the spots of both files meanwhile on a core of their own.
    CArray<int32_t> sculptSpots;
    CArray<int32_t> uvSpots;
    CChunkPool pool(ThreadCount());
    {
        // A file whose every vertex stands on a spot of its own (a welded export) keeps no
        // list of them.
        // Their storage taken here, where the tables' is: memory the allocator hands another
        // thread may stay with that thread once given back, and raise the peak.
        sculptSpots.SetSizeForOverwrite(m_sculpt.m_positions.GetCount());
        uvSpots.SetSizeForOverwrite(m_uv.m_positions.GetCount());
        CArray<int32_t> spotTable;
        spotTable.SetSizeForOverwrite(
            SpotTableSize(std::max(m_sculpt.m_positions.GetCount(), m_uv.m_positions.GetCount())));
        const auto findSpots = [&spotTable](const CPolyMesh& mesh, CArray<int32_t>& spots) {
            FindSpots(mesh, spots, &spotTable);
            const int32_t* spot = spots.GetData();
            int32_t v = 0;
            while (v < spots.GetCount() && spot[v] == v)
                ++v;
            if (v == spots.GetCount())
                spots.RemoveAll();
        };
        CSideTask spots([&] {
            findSpots(m_sculpt, sculptSpots);
            findSpots(m_uv, uvSpots);
        });
        m_sculptEdges.Build(m_sculpt, pool);
        m_uvEdges.Build(m_uv, pool);
        spots.Join();
        spots.Rethrow();
    }
    m_uvTextured.SetSizeForOverwrite(m_uv.FaceCount());
    SpreadWork(pool, m_uv.FaceCount(), kLeastFaces * 64, kMostChunks,
        [&](int32_t, int32_t begin, int32_t end) {
            for (int32_t u = begin; u < end; ++u)
                m_uvTextured.GetData()[u] = m_uv.HasTexture(u) ? 1 : 0;
        });
    if (!m_meter.Report(kTablesShare))
        return false;

    // What the rounds alone need is given back before the check at the end.
    {
        // Per UV face: kTaken once a matched face has it, else the last round's claim (see
        // below), else 0.
        CArray<int32_t> uvClaims;
        uvClaims.SetSize(m_uv.FaceCount());
        int32_t* claims = uvClaims.GetData();
        constexpr int32_t kTaken = 1;
        // Per sculpt face: where in this round's list of candidates it is, kListed while the
        // list is made, kNoSlot when it is none of this round's.
        constexpr int32_t kNoSlot = -1;
        constexpr int32_t kListed = -2;
        CArray<int32_t> candidateSlot;
        candidateSlot.SetSizeForOverwrite(faceCount);
        int32_t* slot = candidateSlot.GetData();
        std::fill(slot, slot + faceCount, kNoSlot);
        // Open faces that heard only proposals that lead nowhere: such a neighbour stays, so
        // they can never take a face; one valid proposal later makes them ambiguous.
        CArray<uint8_t> spoiltFaces;
        spoiltFaces.SetSize(faceCount);
        uint8_t* spoilt = spoiltFaces.GetData();
        FaceSource* source = m_sources.GetData();

        CVertexMap toUv(m_sculpt.m_positions.GetCount());
        CVertexMap toSculpt(m_uv.m_positions.GetCount());
        // Null where every vertex is a spot of its own.
        const int32_t* sculptSpot = sculptSpots.GetData();
        const int32_t* uvSpot = uvSpots.GetData();
        const auto spotOf
            = [](const int32_t* spot, int32_t v) { return spot != nullptr ? spot[v] : v; };
        // How many corners stand on each spot, in each file: where a file joined its faces
        // otherwise (a quad split along its other diagonal), the spots around differ in this, so
        // no face there is walked into.
        CArray<int32_t> sculptValences;
        CArray<int32_t> uvValences;
        const auto countValences
            = [&](const CPolyMesh& mesh, const int32_t* spot, CArray<int32_t>& valences) {
                  valences.SetSize(mesh.m_positions.GetCount());
                  int32_t* count = valences.GetData();
                  const int32_t* vertices = mesh.m_cornerVertices.GetData();
                  for (int32_t c = 0; c < mesh.m_cornerVertices.GetCount(); ++c)
                      ++count[spotOf(spot, vertices[c])];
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
                    --count[spotOf(uvSpot, uvVertices[c])];
            }
            for (int32_t f = 0; f < faceCount; ++f) {
                if (faces[f].pairing != kPairingSplit)
                    continue;
                for (int32_t c = m_sculpt.FirstCorner(f); c < m_sculpt.FirstCorner(f + 1); ++c)
                    ++count[spotOf(uvSpot, uvVertices[m_match.m_splitOn[c]])];
            }
        }
        const int32_t* sculptValence = sculptValences.GetData();
        const int32_t* uvValence = uvValences.GetData();
        // How many ends of border edges (edges of one face only) meet at each spot of each
        // mesh: where the UV file lacks faces the sculpt has, more of its border meets there,
        // and the UV spot may have fewer corners than the sculpt's. Where the borders are the
        // same, a diagonal split the other way beside them can look just like that, so there
        // the counts must be equal.
        const auto markBorders = [&](const CPolyMesh& mesh, const CEdgeTable& edges,
                                     const int32_t* spot, CArray<int32_t>& borders) {
            borders.SetSize(mesh.m_positions.GetCount());
            int32_t* border = borders.GetData();
            const int32_t* vertices = mesh.m_cornerVertices.GetData();
            for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
                const int32_t first = mesh.FirstCorner(f);
                const int32_t last = mesh.FirstCorner(f + 1) - 1;
                for (int32_t c = first; c <= last; ++c) {
                    if (edges.Across(c) != kEdgeOpen)
                        continue;
                    ++border[spotOf(spot, vertices[c])];
                    ++border[spotOf(spot, vertices[c == last ? first : c + 1])];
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
            ForEachCorner(face, with,
                [&](int32_t s, int32_t u) { pair(spotOf(sculptSpot, s), spotOf(uvSpot, u)); });
        };
        const auto keep = [&](int32_t s, int32_t u) {
            toUv.Keep(s, u);
            toSculpt.Keep(u, s);
        };

        // The first round's frontier: every matched face, whose spots are kept on every core.
        CArray<int32_t> frontier;
        SpreadWork(
            pool, faceCount, kLeastFaces, kMostChunks, [&](int32_t, int32_t begin, int32_t end) {
                for (int32_t f = begin; f < end; ++f) {
                    if (TakesUvs(faces[f])) {
                        if (faces[f].pairing >= 0) {
                            std::atomic_ref<int32_t>(claims[faces[f].uvFace])
                                .store(kTaken, std::memory_order_relaxed);
                        }
                        forEachSpot(f, faces[f], keep);
                    }
                }
            });
        for (int32_t f = 0; f < faceCount; ++f) {
            if (TakesUvs(faces[f]))
                frontier.AddDoubling(f);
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
        // Each round in three steps on every core, one after the other: the candidates found
        // from the frontier and what they hear; the checks, which read only what the round's
        // candidates heard and claimed; what they take. A chunk writes only its own lists and
        // its own candidates' entries, and the claims are atomic steps whose outcome does not
        // depend on their order, so the outcome is that of the same steps one after another,
        // whatever the threads (the order of the round's list decides nothing).
        struct RoundChunk {
            std::vector<int32_t> candidates;
            std::vector<PolyFaceMatch> heard;
            // Spoilt faces a valid proposal reached: ambiguous, once the step is over.
            std::vector<int32_t> ambiguous;
            std::vector<int32_t> next;
        };
        std::vector<RoundChunk> chunks(kMostChunks);
        CArray<int32_t> candidates;
        CArray<PolyFaceMatch> heard;
        CArray<uint8_t> takes;
        for (int32_t r = 1; frontier.GetCount() > 0; ++r) {
            decided += candidates.GetCount();
            const double done
                = static_cast<double>(std::min<int64_t>(decided, openCount)) / openCount;
            if (!m_meter.Report(kTablesShare + (1.0 - kTablesShare) * done))
                return false;
            // This round's claims: `once` for a UV face proposed once, once + 1 for more.
            const int32_t once = 2 * r + 2;
            const int32_t gathered = SpreadWork(pool, frontier.GetCount(), kLeastFaces, kMostChunks,
                [&](int32_t chunk, int32_t begin, int32_t end) {
                    RoundChunk& own = chunks[static_cast<std::size_t>(chunk)];
                    own.candidates.clear();
                    own.heard.clear();
                    own.ambiguous.clear();
                    for (int32_t n = begin; n < end; ++n) {
                        const int32_t f = frontier.GetData()[n];
                        for (int32_t c = m_sculpt.FirstCorner(f); c < m_sculpt.FirstCorner(f + 1);
                             ++c) {
                            const EdgeEnd across = m_sculptEdges.AcrossEnd(c);
                            if (across.corner < 0)
                                continue;
                            const int32_t g = across.face;
                            if (faces[g].pairing != kPairingNone)
                                continue;
                            if (spoilt[g] != 0) {
                                if (Propose(f, faces[f], c).pairing >= 0)
                                    own.ambiguous.push_back(g);
                            } else if (std::atomic_ref<int32_t>(slot[g]).exchange(
                                           kListed, std::memory_order_relaxed)
                                == kNoSlot) {
                                own.candidates.push_back(g);
                            }
                        }
                    }
                    for (const int32_t g : own.candidates) {
                        const PolyFaceMatch h = Hear(g);
                        own.heard.push_back(h);
                        if (h.pairing < 0)
                            continue;
                        std::atomic_ref<int32_t> claim(claims[h.uvFace]);
                        int32_t was = claim.load(std::memory_order_relaxed);
                        for (;;) {
                            const int32_t now = was == kTaken    ? was
                                : was == once || was == once + 1 ? once + 1
                                                                 : once;
                            if (now == was
                                || claim.compare_exchange_weak(was, now, std::memory_order_relaxed))
                                break;
                        }
                        forEachSpot(g, h, [&](int32_t s, int32_t u) {
                            toUv.Claim(s, u);
                            toSculpt.Claim(u, s);
                        });
                    }
                });
            int32_t count = 0;
            for (int32_t k = 0; k < gathered; ++k)
                count
                    += static_cast<int32_t>(chunks[static_cast<std::size_t>(k)].candidates.size());
            candidates.SetSizeForOverwrite(count);
            heard.SetSizeForOverwrite(count);
            takes.SetSizeForOverwrite(count);
            for (int32_t k = 0, n = 0; k < gathered; ++k) {
                const RoundChunk& own = chunks[static_cast<std::size_t>(k)];
                for (std::size_t i = 0; i < own.candidates.size(); ++i, ++n) {
                    candidates[n] = own.candidates[i];
                    heard[n] = own.heard[i];
                    takes[n] = own.heard[i].pairing >= 0 ? 1 : 0;
                    slot[own.candidates[i]] = n;
                }
                for (const int32_t g : own.ambiguous)
                    faces[g] = { -1, kPairingAmbiguous };
            }
            // Every check reads what the candidates heard, not what the others decided: the
            // outcome does not depend on the order of the list.
            SpreadWork(
                pool, count, kLeastFaces, kMostChunks, [&](int32_t, int32_t begin, int32_t end) {
                    for (int32_t n = begin; n < end; ++n) {
                        if (takes[n] == 0)
                            continue;
                        if (claims[heard[n].uvFace] != once) {
                            takes[n] = 2;
                            continue;
                        }
                        const int32_t g = candidates[n];
                        bool fits = true;
                        forEachSpot(g, heard[n], [&](int32_t s, int32_t u) {
                            fits = fits && toUv.Fits(s, u) && toSculpt.Fits(u, s)
                                && !toUv.Clashed(s) && !toSculpt.Clashed(u) && sameValence(s, u);
                        });
                        if (!fits || !SameSurroundings(g, heard[n])) {
                            takes[n] = 2;
                            continue;
                        }
                        for (int32_t c = m_sculpt.FirstCorner(g); c < m_sculpt.FirstCorner(g + 1);
                             ++c) {
                            const EdgeEnd across = m_sculptEdges.AcrossEnd(c);
                            if (across.corner < 0)
                                continue;
                            const int32_t h = across.face;
                            // (A face with a slot is open: candidates are, and stay so
                            // until the round takes them.)
                            if (slot[h] < 0)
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
                });
            const int32_t taken = SpreadWork(pool, count, kLeastFaces, kMostChunks,
                [&](int32_t chunk, int32_t begin, int32_t end) {
                    RoundChunk& own = chunks[static_cast<std::size_t>(chunk)];
                    own.next.clear();
                    for (int32_t n = begin; n < end; ++n) {
                        const int32_t g = candidates[n];
                        slot[g] = kNoSlot;
                        if (heard[n].pairing >= 0) {
                            forEachSpot(g, heard[n], [&](int32_t s, int32_t u) {
                                toUv.Forget(s);
                                toSculpt.Forget(u);
                            });
                        }
                        if (heard[n].pairing == kPairingNone) {
                            spoilt[g] = 1;
                        } else if (heard[n].pairing == kPairingAmbiguous || takes[n] == 2) {
                            faces[g] = { -1, kPairingAmbiguous };
                        } else {
                            faces[g] = heard[n];
                            claims[heard[n].uvFace] = kTaken;
                            forEachSpot(g, heard[n], keep);
                            source[g] = FaceSource::kMesh;
                            own.next.push_back(g);
                        }
                    }
                });
            int32_t next = 0;
            for (int32_t k = 0; k < taken; ++k)
                next += static_cast<int32_t>(chunks[static_cast<std::size_t>(k)].next.size());
            frontier.SetSizeForOverwrite(next);
            for (int32_t k = 0, n = 0; k < taken; ++k) {
                for (const int32_t g : chunks[static_cast<std::size_t>(k)].next)
                    frontier[n++] = g;
            }
        }
    }
    sculptSpots.RemoveAll();
    uvSpots.RemoveAll();
    DropUnconfirmed(pool);
    return m_meter.Report(1.0);
}

void CMeshWalk::DropUnconfirmed(CChunkPool& pool)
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
            const EdgeEnd across = m_sculptEdges.AcrossEnd(first + c);
            const int32_t h = across.face;
            int32_t hTakes = -1;
            if (h >= 0 && faces[h].pairing >= 0)
                hTakes = faces[h].uvFace;
            else if (h >= 0 && faces[h].pairing == kPairingSplit)
                hTakes = m_uvEdges.FaceOf(m_match.m_splitEdge[across.corner]);
            edge(h, m_uvEdges.AcrossEnd(UvEdge(faces[g], c, n)).face, hTakes);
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
    // Each face's counts read only the walk's outcome: on every core, each chunk listing
    // its own doubted faces, the lists joined in the order of the faces.
    std::vector<std::vector<int32_t>> doubtedLists(kMostChunks);
    const int32_t listed = SpreadWork(pool, faceCount, kLeastFaces * 64, kMostChunks,
        [&](int32_t chunk, int32_t begin, int32_t end) {
            std::vector<int32_t>& own = doubtedLists[static_cast<std::size_t>(chunk)];
            for (int32_t g = begin; g < end; ++g) {
                if (source[g] != FaceSource::kMesh)
                    continue;
                bool doubted = false;
                forEachEdge(g, [&](int32_t h, int32_t v, int32_t hTakes) {
                    doubted
                        = doubted || (h >= 0 && v >= 0 && faces[h].pairing == kPairingAmbiguous);
                    confirms[g] += v >= 0 && hTakes == v ? 1 : 0;
                    explained[g] += (h < 0 && v < 0)
                            || (hTakes < 0 && (v < 0 || m_uvTextured.GetData()[v] == 0))
                        ? 1
                        : 0;
                });
                if (doubted || !enough(g)) {
                    confirms[g] = kDropped;
                    own.push_back(g);
                }
            }
        });
    CArray<int32_t> queue;
    for (int32_t k = 0; k < listed; ++k) {
        for (const int32_t g : doubtedLists[static_cast<std::size_t>(k)])
            queue.AddDoubling(g);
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
            const EdgeEnd across = m_sculptEdges.AcrossEnd(c);
            if (across.corner < 0)
                continue;
            const int32_t h = across.face;
            if (source[h] != FaceSource::kMesh || confirms[h] == kDropped)
                continue;
            // Whether h's edge to g confirmed it: g's UV face lies across that UV edge.
            const int32_t hn = m_sculpt.CornerCount(h);
            const int32_t k = across.corner - m_sculpt.FirstCorner(h);
            if (m_uvEdges.AcrossEnd(UvEdge(faces[h], k, hn)).face != lostUv[g])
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
