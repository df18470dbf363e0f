#include "preserve/match.h"

#include "framework/prefetch.h"
#include "framework/side_task.h"
#include "preserve/face_table.h"
#include "preserve/tolerance_grid.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

// near[] values besides a UV vertex number.
constexpr int32_t kNearNone = -1;
constexpr int32_t kNearSeveral = -2;

// A sculpt vertex with several UV vertices near it, and one of them.
struct NearPair {
    int32_t vertex;
    int32_t uv;
};

// Below this many items, a second thread costs more than it saves.
constexpr int32_t kSplitThreshold = 1 << 16;

// Runs work(begin, end) over [0, count) in two halves, one on a second core.
template <class Work> void InHalves(int32_t count, Work&& work)
{
    if (count < kSplitThreshold) {
        work(0, count);
        return;
    }
    const int32_t half = count / 2;
    CSideTask second([&] { work(half, count); });
    work(0, half);
    second.Rethrow();
}

} // namespace

class CFaceMatcher {
public:
    CFaceMatcher(const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance)
        : m_sculpt(sculpt)
        , m_uv(uv)
        , m_tolerance(tolerance)
    {
    }

    // The indexes of the UV file alone; the two may be built side by side. Each takes
    // `meter` from 0 to 1, and stops when it asks to, leaving the index unbuilt.
    void PrepareGrid(const CStageMeter& meter)
    {
        m_gridBuilt = false;
        m_gridBuilt = m_grid.Build(
            m_uv.m_positions.GetData(), m_uv.m_positions.GetCount(), m_tolerance, meter);
    }
    void PrepareTable(const CStageMeter& meter)
    {
        m_tableBuilt = false;
        m_tableBuilt = m_table.Build(m_uv, meter);
    }

    // The rest of the indexes, on two cores, and those of the UV file alone that are not
    // built yet; sizes the face list. Takes `meter` from 0 to 1, once per chunk; false
    // when it asks to stop.
    bool Prepare(CPolyMatch& match, const CStageMeter& meter)
    {
        if (!m_gridBuilt)
            PrepareGrid(meter.Span(0.0, 0.25));
        if (!m_tableBuilt)
            PrepareTable(meter.Span(0.25, 0.5));
        if (!m_gridBuilt || !m_tableBuilt || !meter.Report(0.5))
            return false;
        // Arrays written whole are not zeroed first: a wasted pass over megabytes.
        const int32_t vertices = m_sculpt.m_positions.GetCount();
        m_near.SetSizeForOverwrite(vertices);
        CArray<NearPair> lowSeveral;
        CArray<NearPair> highSeveral;
        // Vertices searched by both halves, for the meter.
        std::atomic<int32_t> searched { 0 };
        const CStageMeter nearMeter = meter.Span(0.5, 0.9);
        InHalves(vertices, [&](int32_t begin, int32_t end) {
            CArray<NearPair>& several = begin == 0 ? lowSeveral : highSeveral;
            for (int32_t from = begin; from < end;) {
                const int32_t to = end - from > kMeteredChunk ? from + kMeteredChunk : end;
                FindNear(from, to, several);
                const int32_t done
                    = searched.fetch_add(to - from, std::memory_order_relaxed) + (to - from);
                if (!nearMeter.Report(static_cast<double>(done) / vertices))
                    return;
                from = to;
            }
        });
        if (meter.Stopped())
            return false;
        // What the searches found is all the matching needs of the grid: its memory is
        // given back before the faces are matched.
        m_grid.Release();
        m_gridBuilt = false;
        JoinSeveral(lowSeveral, highSeveral);
        // The walk around vertices is needed only for faces with a corner that has several
        // UV vertices near it.
        if (!m_several.IsEmpty() && !IndexUvFaces(meter.Span(0.9, 1.0)))
            return false;
        match.m_faces.SetSizeForOverwrite(m_sculpt.FaceCount());
        return meter.Report(1.0);
    }

    // Sculpt faces [begin, end), on the caller's core; ranges may run side by side.
    void MatchRange(PolyFaceMatch* out, int32_t begin, int32_t end) const
    {
        // A face's bucket, the first face in it, and that face's corners are scattered
        // loads that depend on each other: each is asked for a few faces ahead of the
        // one before, so that many are in flight at once.
        constexpr int32_t kRing = 32;
        constexpr int32_t kBucketAhead = 24;
        constexpr int32_t kHeadAhead = 12;
        constexpr int32_t kCornersAhead = 4;
        // Each face's key is worked out once, when it is first asked for.
        uint64_t keys[kRing] = {};
        bool keyed[kRing] = {};
        const auto keyAhead = [&](int32_t face) {
            const int32_t slot = face % kRing;
            keyed[slot] = NearKey(face, keys[slot]);
            if (keyed[slot])
                Prefetch(m_table.BucketAddress(keys[slot]));
        };
        for (int32_t f = begin; f < end && f < begin + kBucketAhead; ++f)
            keyAhead(f);
        for (int32_t f = begin; f < end; ++f) {
            if (f + kBucketAhead < end)
                keyAhead(f + kBucketAhead);
            if (f + kHeadAhead < end && keyed[(f + kHeadAhead) % kRing]) {
                const int32_t head = m_table.Head(keys[(f + kHeadAhead) % kRing]);
                if (head >= 0) {
                    Prefetch(m_table.LinkAddress(head));
                    Prefetch(m_uv.m_faceStarts.GetData() + head);
                }
            }
            if (f + kCornersAhead < end && keyed[(f + kCornersAhead) % kRing]) {
                const int32_t head = m_table.Head(keys[(f + kCornersAhead) % kRing]);
                if (head >= 0)
                    Prefetch(m_uv.m_cornerVertices.GetData() + m_uv.FirstCorner(head));
            }
            out[f] = MatchFace(f, keyed[f % kRing], keys[f % kRing]);
        }
    }

    bool Finish(CPolyMatch& match, const CStageMeter& meter) const
    {
        return Summarise(match, meter);
    }

    void Run(CPolyMatch& match)
    {
        Prepare(match, {});
        PolyFaceMatch* out = match.m_faces.GetData();
        InHalves(
            m_sculpt.FaceCount(), [&](int32_t begin, int32_t end) { MatchRange(out, begin, end); });
        Summarise(match, {});
    }

private:
    // Fills near[] for sculpt vertices [begin, end), and `several` (in vertex order) with
    // the UV vertices of those that have several.
    void FindNear(int32_t begin, int32_t end, CArray<NearPair>& several)
    {
        const ObjPoint* positions = m_sculpt.m_positions.GetData();
        int32_t* near = m_near.GetData();
        // Every bucket a search walks is a cache miss, then its first points another:
        // both are asked for some vertices ahead, each vertex's buckets found once.
        constexpr int32_t kRing = 32;
        constexpr int32_t kStartsAhead = 24;
        constexpr int32_t kPointsAhead = 12;
        CPointGrid::NearBuckets ring[kRing] {};
        for (int32_t v = begin; v < end && v < begin + kStartsAhead; ++v) {
            m_grid.FindBuckets(positions[v], ring[v % kRing]);
            m_grid.PrefetchStarts(ring[v % kRing]);
        }
        for (int32_t v = begin; v < end; ++v) {
            if (v + kStartsAhead < end) {
                CPointGrid::NearBuckets& ahead = ring[(v + kStartsAhead) % kRing];
                m_grid.FindBuckets(positions[v + kStartsAhead], ahead);
                m_grid.PrefetchStarts(ahead);
            }
            if (v + kPointsAhead < end)
                m_grid.PrefetchPoints(ring[(v + kPointsAhead) % kRing]);
            int32_t found = kNearNone;
            m_grid.ForEachIn(ring[v % kRing], positions[v], [&](int32_t u) {
                if (found == kNearNone) {
                    found = u;
                    return;
                }
                if (found != kNearSeveral) {
                    several.AddDoubling({ v, found });
                    found = kNearSeveral;
                }
                several.AddDoubling({ v, u });
            });
            near[v] = found;
        }
    }

    void JoinSeveral(const CArray<NearPair>& low, const CArray<NearPair>& high)
    {
        m_several.SetSizeForOverwrite(low.GetCount() + high.GetCount());
        std::copy_n(low.GetData(), low.GetCount(), m_several.GetData());
        std::copy_n(high.GetData(), high.GetCount(), m_several.GetData() + low.GetCount());
    }

    // For each UV vertex, the UV faces with texture references that use it, in file order.
    // False, with the lists unusable, when `meter` asks to stop.
    bool IndexUvFaces(const CStageMeter& meter)
    {
        const int32_t vertexCount = m_uv.m_positions.GetCount();
        m_vertexFaceStarts.SetSize(vertexCount + 1);
        int32_t* starts = m_vertexFaceStarts.GetData();
        const int32_t* corners = m_uv.m_cornerVertices.GetData();
        const int32_t faces = m_uv.FaceCount();
        int32_t entries = 0;
        if (!MeteredChunks(faces, meter.Span(0.0, 0.5), [&](int32_t first, int32_t last) {
                int32_t counted = 0;
                for (int32_t f = first; f < last; ++f) {
                    if (!m_uv.HasTexture(f))
                        continue;
                    for (int32_t c = m_uv.FirstCorner(f), end = m_uv.FirstCorner(f + 1); c < end;
                         ++c)
                        ++starts[corners[c] + 1];
                    counted += m_uv.CornerCount(f);
                }
                entries += counted;
            }))
            return false;
        for (int32_t v = 0; v < vertexCount; ++v)
            starts[v + 1] += starts[v];
        m_vertexFaces.SetSizeForOverwrite(entries);
        int32_t* list = m_vertexFaces.GetData();
        if (!MeteredChunksBackwards(faces, meter.Span(0.5, 1.0), [&](int32_t first, int32_t last) {
                for (int32_t f = last - 1; f >= first; --f) {
                    if (!m_uv.HasTexture(f))
                        continue;
                    for (int32_t c = m_uv.FirstCorner(f), end = m_uv.FirstCorner(f + 1); c < end;
                         ++c)
                        list[--starts[corners[c] + 1]] = f;
                }
            }))
            return false;
        for (int32_t v = 0; v < vertexCount; ++v)
            starts[v] = starts[v + 1];
        starts[vertexCount] = entries;
        return true;
    }

    // Whether sculpt vertex `s` lies within the tolerance of UV vertex `u`.
    bool Fits(int32_t s, int32_t u) const
    {
        const int32_t near = m_near.GetData()[s];
        if (near >= 0)
            return near == u;
        return near == kNearSeveral
            && WithinTolerance(
                m_sculpt.m_positions.GetData()[s], m_uv.m_positions.GetData()[u], m_tolerance);
    }

    // Whether the pairing that puts UV corner `start` on corner 0 and walks the UV face
    // forwards (or backwards, `reversed`) lays every corner within the tolerance.
    bool PairingFits(const int32_t* sculptCorners, const int32_t* uvCorners, int32_t n,
        int32_t start, bool reversed) const
    {
        int32_t j = start;
        for (int32_t i = 0; i < n; ++i) {
            if (!Fits(sculptCorners[i], uvCorners[j]))
                return false;
            if (reversed)
                j = j == 0 ? n - 1 : j - 1;
            else
                j = j + 1 == n ? 0 : j + 1;
        }
        return true;
    }

    // Calls found(pairing) for each way UV face `f` lies on the sculpt face, in no
    // particular order, until found returns false. With an anchor corner (one whose vertex
    // has a single UV vertex near it) only the pairings that put that UV vertex on it are
    // tried.
    template <class Found>
    void ForEachFit(
        const int32_t* sculptCorners, int32_t n, int32_t anchor, int32_t f, Found&& found) const
    {
        const int32_t* uvCorners = m_uv.m_cornerVertices.GetData() + m_uv.FirstCorner(f);
        const int32_t target = anchor >= 0 ? m_near.GetData()[sculptCorners[anchor]] : -1;
        for (int32_t j = 0; j < n; ++j) {
            if (anchor >= 0 && uvCorners[j] != target)
                continue;
            // Corner `anchor` (or 0) on UV corner j: forwards, UV corner j - anchor is on
            // corner 0; backwards, UV corner j + anchor.
            const int32_t a = anchor >= 0 ? anchor : 0;
            const int32_t forward = (j - a + n) % n;
            const int32_t backward = (j + a) % n;
            if (PairingFits(sculptCorners, uvCorners, n, forward, false) && !found(2 * forward))
                return;
            if (PairingFits(sculptCorners, uvCorners, n, backward, true)
                && !found(2 * backward + 1))
                return;
        }
    }

    bool AnyFit(const int32_t* sculptCorners, int32_t n, int32_t anchor, int32_t f) const
    {
        bool any = false;
        ForEachFit(sculptCorners, n, anchor, f, [&](int32_t) {
            any = true;
            return false;
        });
        return any;
    }

    // The first UV face among those using UV vertex `u` that is before `best` and fits.
    int32_t FirstFitAt(
        int32_t u, const int32_t* sculptCorners, int32_t n, int32_t anchor, int32_t best) const
    {
        const int32_t* list = m_vertexFaces.GetData();
        for (int32_t e = m_vertexFaceStarts.GetData()[u], end = m_vertexFaceStarts.GetData()[u + 1];
             e < end && list[e] < best; ++e) {
            const int32_t f = list[e];
            if (m_uv.CornerCount(f) == n && AnyFit(sculptCorners, n, anchor, f))
                return f;
        }
        return best;
    }

    // The key of the UV vertices near the face's corners, when each has exactly one.
    bool NearKey(int32_t face, uint64_t& key) const
    {
        const int32_t n = m_sculpt.CornerCount(face);
        const int32_t* corners = m_sculpt.m_cornerVertices.GetData() + m_sculpt.FirstCorner(face);
        const int32_t* near = m_near.GetData();
        // Faces are mostly small; larger ones take the general path.
        constexpr int32_t kMaxKeyed = 8;
        if (n > kMaxKeyed)
            return false;
        int32_t mapped[kMaxKeyed];
        for (int32_t i = 0; i < n; ++i) {
            mapped[i] = near[corners[i]];
            if (mapped[i] < 0)
                return false;
        }
        key = CUvFaceTable::Key(mapped, n);
        return true;
    }

    // `keyed` and `key`: what NearKey gives for the face.
    PolyFaceMatch MatchFace(int32_t face, bool keyed, uint64_t key) const
    {
        const int32_t n = m_sculpt.CornerCount(face);
        const int32_t* corners = m_sculpt.m_cornerVertices.GetData() + m_sculpt.FirstCorner(face);
        const int32_t* near = m_near.GetData();
        int32_t anchor = -1;
        for (int32_t i = 0; i < n; ++i) {
            if (near[corners[i]] == kNearNone)
                return { -1, kPairingNone };
            if (anchor < 0 && near[corners[i]] >= 0)
                anchor = i;
        }
        constexpr int32_t kNoFace = std::numeric_limits<int32_t>::max();
        int32_t best = kNoFace;
        if (keyed) {
            // Every corner has a single UV vertex: only faces of exactly those can fit.
            m_table.ForEachCandidate(key, [&](int32_t f) {
                if (m_uv.CornerCount(f) == n && AnyFit(corners, n, anchor, f))
                    best = f;
                return best == kNoFace;
            });
        } else if (anchor >= 0) {
            best = FirstFitAt(near[corners[anchor]], corners, n, anchor, best);
        } else {
            // Every corner has several UV vertices near it: the candidates are the faces
            // of all those near the first corner.
            const NearPair* pairs = m_several.GetData();
            const NearPair* pair = std::lower_bound(pairs, pairs + m_several.GetCount(), corners[0],
                [](const NearPair& p, int32_t vertex) { return p.vertex < vertex; });
            for (; pair < pairs + m_several.GetCount() && pair->vertex == corners[0]; ++pair)
                best = FirstFitAt(pair->uv, corners, n, anchor, best);
        }
        if (best == kNoFace)
            return { -1, kPairingNone };

        // UVs are equal or not, so comparing every fit with the first found is enough; the
        // lowest pairing is kept so that the result does not depend on the search order.
        int32_t first = -1;
        int32_t lowest = -1;
        bool differ = false;
        ForEachFit(corners, n, anchor, best, [&](int32_t pairing) {
            if (first < 0)
                first = lowest = pairing;
            else
                differ = PairingsDiffer(m_sculpt, face, m_uv, best, first, pairing);
            lowest = std::min(lowest, pairing);
            return !differ;
        });
        return { best, differ ? kPairingAmbiguous : lowest };
    }

    // The counts of `match`; false when `meter` asked to stop before they were complete.
    bool Summarise(CPolyMatch& match, const CStageMeter& meter) const
    {
        const int32_t* near = m_near.GetData();
        for (int32_t v = 0, n = m_near.GetCount(); v < n; ++v) {
            if (near[v] >= 0) {
                ++match.m_vertices.one;
                match.m_vertices.sameNumber += near[v] == v ? 1 : 0;
            } else if (near[v] == kNearNone) {
                ++match.m_vertices.none;
            } else {
                ++match.m_vertices.several;
            }
        }
        CArray<uint8_t> used;
        used.SetSize(m_uv.FaceCount());
        const PolyFaceMatch* faces = match.m_faces.GetData();
        // The partners lie all over the UV file: the one scattered pass, and so the one that
        // hears the meter.
        if (!MeteredChunks(match.m_faces.GetCount(), meter, [&](int32_t first, int32_t last) {
                for (int32_t f = first; f < last; ++f) {
                    if (faces[f].pairing >= 0) {
                        ++match.m_matched;
                        used.GetData()[faces[f].uvFace] = 1;
                    } else if (faces[f].pairing == kPairingAmbiguous) {
                        ++match.m_ambiguous;
                    }
                }
            }))
            return false;
        for (int32_t f = 0, n = m_uv.FaceCount(); f < n; ++f) {
            if (!m_uv.HasTexture(f))
                ++match.m_uvFacesWithoutTexture;
            else if (used.GetData()[f] == 0)
                ++match.m_unusedUvFaces;
        }
        return true;
    }

    const CPolyMesh& m_sculpt;
    const CPolyMesh& m_uv;
    double m_tolerance;
    bool m_gridBuilt = false;
    bool m_tableBuilt = false;
    CPointGrid m_grid;
    CUvFaceTable m_table;
    // Per sculpt vertex: the one UV vertex within the tolerance, kNearNone or kNearSeveral.
    CArray<int32_t> m_near;
    // For the vertices with several, which they are, in vertex order.
    CArray<NearPair> m_several;
    CArray<int32_t> m_vertexFaceStarts;
    CArray<int32_t> m_vertexFaces;
};

namespace {

void StartMatch(CPolyMatch& match, double tolerance)
{
    match.Clear();
    match.m_tolerance = tolerance;
}

} // namespace

void MatchPolyFaces(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match)
{
    StartMatch(match, tolerance);
    CFaceMatcher(sculpt, uv, tolerance).Run(match);
}

CPolyMatchSteps::CPolyMatchSteps(const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance,
    CPolyMatch& match, const CStageMeter& meter)
    : m_matcher(std::make_unique<CFaceMatcher>(sculpt, uv, tolerance))
    , m_match(match)
    , m_meter(meter)
{
    StartMatch(match, tolerance);
}

CPolyMatchSteps::~CPolyMatchSteps() = default;

void CPolyMatchSteps::PrepareGrid()
{
    m_matcher->PrepareGrid(m_meter.Span(0.0, kPreparedShare / 4));
}

void CPolyMatchSteps::PrepareTable()
{
    m_matcher->PrepareTable(m_meter.Span(kPreparedShare / 4, kPreparedShare / 2));
}

bool CPolyMatchSteps::Prepare()
{
    return m_matcher->Prepare(m_match, m_meter.Span(0.0, kPreparedShare));
}

bool CPolyMatchSteps::MatchFaces(int32_t begin, int32_t end)
{
    m_matcher->MatchRange(m_match.m_faces.GetData(), begin, end);
    const int32_t faces = m_match.m_faces.GetCount();
    return m_meter.Span(kPreparedShare, kMatchedShare)
        .Report(faces > 0 ? static_cast<double>(end) / faces : 1.0);
}

bool CPolyMatchSteps::Finish()
{
    if (!m_matcher->Finish(m_match, m_meter.Span(kMatchedShare, 1.0)))
        return false;
    // The indexes' pages go back now, while the output is still being written, rather than
    // at the end.
    m_matcher.reset();
    return true;
}

int32_t MatchedTex(const CPolyMatch& match, const CPolyMesh& sculpt, const CPolyMesh& uv,
    int32_t face, int32_t corner)
{
    const PolyFaceMatch m = match.m_faces[face];
    if (m.pairing < 0)
        return -1;
    const int32_t n = sculpt.CornerCount(face);
    return uv.m_cornerTex[uv.FirstCorner(m.uvFace) + PairedCorner(m.pairing, corner, n)];
}

bool PairingsDiffer(const CPolyMesh& sculpt, int32_t face, const CPolyMesh& uv, int32_t uvFace,
    int32_t a, int32_t b)
{
    const int32_t n = sculpt.CornerCount(face);
    const int32_t* tex = uv.m_cornerTex.GetData() + uv.FirstCorner(uvFace);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ta = tex[PairedCorner(a, i, n)];
        const int32_t tb = tex[PairedCorner(b, i, n)];
        if (ta == tb)
            continue;
        const ObjUV ua = uv.m_texCoords[ta];
        const ObjUV ub = uv.m_texCoords[tb];
        if (ua.u != ub.u || ua.v != ub.v)
            return true;
    }
    return false;
}
