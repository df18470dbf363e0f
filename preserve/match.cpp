#include "preserve/match.h"

#include "common/unused_faces.h"

#include "framework/prefetch.h"
#include "framework/side_task.h"
#include "preserve/cycle_fits.h"
#include "preserve/face_table.h"
#include "preserve/spot_faces.h"
#include "preserve/tolerance_grid.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <limits>

namespace {

// near[] values besides a spot (the lowest-numbered UV vertex of a set with equal
// coordinates).
constexpr int32_t kNearNone = -1;
constexpr int32_t kNearSeveral = -2;

// Faces of up to this many corners whose every corner has one spot are laid on a UV face
// by trying the rotations that put their first corner on its spot, one by one; longer
// ones may stand on one spot many times over, and go through cycle matching instead.
constexpr int32_t kShortFace = 8;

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

// What one thread's matching of long faces works in: the spots of the face's corners and
// their failure function, worked out once per face.
struct CLongFaceScratch {
    int32_t face = -1;
    CArray<int32_t> spots;
    CArray<int32_t> failure;
};

class CFaceMatcher {
public:
    CFaceMatcher(const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance)
        : m_sculpt(sculpt)
        , m_uv(uv)
        , m_tolerance(tolerance)
    {
    }

    // The indexes of the UV file alone; the two may be built side by side. Each tells its
    // meter how far it has got, once per chunk; false when it asked to stop (the index is
    // then built again by Prepare).
    bool PrepareGrid(const CStageMeter& meter = {})
    {
        m_gridBuilt = false;
        m_gridBuilt = m_grid.Build(
            m_uv.m_positions.GetData(), m_uv.m_positions.GetCount(), m_tolerance, meter);
        return m_gridBuilt;
    }
    bool PrepareTable(const CStageMeter& meter = {})
    {
        m_tableBuilt = false;
        m_tableBuilt = m_table.Build(m_uv, meter);
        return m_tableBuilt;
    }

    // Opens the search from the sculpt's vertices to every thread (see Search), once the
    // grid is built; the sculpt must be read.
    // False, opening nothing, when the grid's build was stopped.
    bool OpenSearch()
    {
        assert(!m_searchOpen.load());
        if (!m_gridBuilt)
            return false;
        // Arrays written whole are not zeroed first: a wasted pass over megabytes.
        m_near.SetSizeForOverwrite(m_sculpt.m_positions.GetCount());
        m_nextChunk.store(0, std::memory_order_relaxed);
        m_searched.store(0, std::memory_order_relaxed);
        m_anySeveral.store(false, std::memory_order_relaxed);
        m_searchOpen.store(true, std::memory_order_release);
        return true;
    }

    // Takes chunks of the search, in order, until none is left, telling `meter` after
    // each how much of the whole is done; returns at once while the search is not open.
    // Any number of threads may take part: the core that built the grid starts while the
    // other still writes the output's first lines. False when the meter asked to stop.
    bool Search(const CStageMeter& meter)
    {
        if (!m_searchOpen.load(std::memory_order_acquire))
            return true;
        const int32_t count = m_sculpt.m_positions.GetCount();
        for (;;) {
            const int64_t from
                = int64_t { m_nextChunk.fetch_add(1, std::memory_order_relaxed) } * kMeteredChunk;
            if (from >= count)
                return true;
            const auto begin = static_cast<int32_t>(from);
            const int32_t end = count - begin > kMeteredChunk ? begin + kMeteredChunk : count;
            if (FindNear(begin, end))
                m_anySeveral.store(true, std::memory_order_relaxed);
            const int32_t done
                = m_searched.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin);
            if (!meter.Report(static_cast<double>(done) / count))
                return false;
        }
    }

    // The rest of the indexes, and what is left of the search, on two cores; sizes the
    // face list. Every other thread taking part in the search must have returned. The
    // search tells `searchMeter` how far it has got, the index builds `indexMeter`; false
    // when either asked to stop.
    bool Prepare(CPolyMatch& match, const CStageMeter& searchMeter, const CStageMeter& indexMeter)
    {
        if (!m_gridBuilt && !PrepareGrid(indexMeter.Span(0.0, 0.3)))
            return false;
        if (!m_tableBuilt && !PrepareTable(indexMeter.Span(0.3, 0.5)))
            return false;
        if (!m_searchOpen.load(std::memory_order_relaxed))
            OpenSearch();
        const int32_t vertices = m_sculpt.m_positions.GetCount();
        const int64_t left = vertices
            - std::min<int64_t>(
                vertices, int64_t { m_nextChunk.load(std::memory_order_relaxed) } * kMeteredChunk);
        bool searched = true;
        if (left < kSplitThreshold) {
            searched = Search(searchMeter);
        } else {
            bool secondSearched = true;
            CSideTask second([&] { secondSearched = Search(searchMeter); });
            searched = Search(searchMeter);
            second.Rethrow();
            searched = searched && secondSearched;
        }
        if (!searched)
            return false;
        assert(m_searched.load() == vertices);
        // Faces with a corner that has several spots near it walk the faces around a spot
        // of another corner, or (when every corner has several) around the spots in the
        // buckets a search from the first corner would walk. What the searches found is
        // then all the matching needs of the grid: its memory is given back before the
        // faces are matched.
        m_spotOf = m_grid.SpotOf();
        if (m_spotOf != nullptr
            && !m_spotTable.BuildBySpot(m_uv, m_spotOf, indexMeter.Span(0.5, 0.7)))
            return false;
        if (m_anySeveral.load(std::memory_order_relaxed)) {
            if (!m_spotFaces.Build(
                    m_uv, m_uv.m_positions.GetCount(), m_spotOf, indexMeter.Span(0.7, 0.85)))
                return false;
            if (AnyFaceWithoutAnchor() && !IndexCellFaces(indexMeter.Span(0.85, 1.0)))
                return false;
        }
        m_grid.ReleaseSearch();
        match.m_faces.SetSizeForOverwrite(m_sculpt.FaceCount());
        return true;
    }

    // Sculpt faces [begin, end), on the caller's core; ranges may run side by side.
    void MatchRange(PolyFaceMatch* out, int32_t begin, int32_t end) const
    {
        assert(m_near.GetCount() == m_sculpt.m_positions.GetCount());
        assert(begin >= 0 && begin <= end && end <= m_sculpt.FaceCount());
        // A face's bucket, the first face in it, and that face's corners are scattered
        // loads that depend on each other: each is asked for a few faces ahead of the
        // one before, so that many are in flight at once.
        constexpr int32_t kHeadAhead = kKeyAhead / 2;
        constexpr int32_t kCornersAhead = 4;
        // Each face's key is worked out once, when it is first asked for.
        uint64_t keys[kAheadRing] = {};
        bool keyed[kAheadRing] = {};
        const auto keyAhead = [&](int32_t face) {
            const int32_t slot = face % kAheadRing;
            keyed[slot] = NearKey(face, keys[slot]);
            if (keyed[slot])
                Prefetch(m_table.BucketAddress(keys[slot]));
        };
        CLongFaceScratch scratch;
        WorkAhead(begin, end, kKeyAhead, keyAhead, [&](int32_t f) {
            if (f + kHeadAhead < end && keyed[(f + kHeadAhead) % kAheadRing]) {
                const int32_t head = m_table.Head(keys[(f + kHeadAhead) % kAheadRing]);
                if (head >= 0) {
                    Prefetch(m_table.LinkAddress(head));
                    Prefetch(m_uv.m_faceStarts.GetData() + head);
                }
            }
            if (f + kCornersAhead < end && keyed[(f + kCornersAhead) % kAheadRing]) {
                const int32_t head = m_table.Head(keys[(f + kCornersAhead) % kAheadRing]);
                if (head >= 0)
                    Prefetch(m_uv.m_cornerVertices.GetData() + m_uv.FirstCorner(head));
            }
            out[f] = MatchFace(f, keyed[f % kAheadRing], keys[f % kAheadRing], scratch);
        });
    }

    bool Finish(CPolyMatch& match, const CStageMeter& meter) const
    {
        assert(match.m_faces.GetCount() == m_sculpt.FaceCount());
        return Summarise(match, meter);
    }

    void Run(CPolyMatch& match)
    {
        Prepare(match, {}, {});
        PolyFaceMatch* out = match.m_faces.GetData();
        InHalves(
            m_sculpt.FaceCount(), [&](int32_t begin, int32_t end) { MatchRange(out, begin, end); });
        Summarise(match, {});
    }

private:
    // Fills near[] for sculpt vertices [begin, end); true when some have several spots.
    bool FindNear(int32_t begin, int32_t end)
    {
        const ObjPoint* positions = m_sculpt.m_positions.GetData();
        int32_t* near = m_near.GetData();
        bool anySeveral = false;
        // Every bucket a search walks is a cache miss, then its first points another:
        // both are asked for some vertices ahead, each vertex's buckets found once.
        constexpr int32_t kPointsAhead = kKeyAhead / 2;
        CPointGrid::NearBuckets ring[kAheadRing] {};
        WorkAhead(
            begin, end, kKeyAhead,
            [&](int32_t v) {
                CPointGrid::NearBuckets& ahead = ring[v % kAheadRing];
                m_grid.FindBuckets(positions[v], ahead);
                m_grid.PrefetchStarts(ahead);
            },
            [&](int32_t v) {
                if (v + kPointsAhead < end)
                    m_grid.PrefetchPoints(ring[(v + kPointsAhead) % kAheadRing]);
                // Two spots are as many as the matching needs to know of: the search stops
                // there, however many more stand near.
                int32_t found = kNearNone;
                m_grid.ForEachIn(ring[v % kAheadRing], positions[v], [&](int32_t spot) {
                    found = found == kNearNone ? spot : kNearSeveral;
                    return found != kNearSeveral;
                });
                near[v] = found;
                anySeveral = anySeveral || found == kNearSeveral;
            });
        return anySeveral;
    }

    // The UV faces around the spots of each grid bucket.
    bool IndexCellFaces(const CStageMeter& meter)
    {
        const ObjPoint* positions = m_uv.m_positions.GetData();
        CArray<int32_t> bucketOfVertex;
        bucketOfVertex.SetSizeForOverwrite(m_uv.m_positions.GetCount());
        int32_t* buckets = bucketOfVertex.GetData();
        for (int32_t u = 0, n = m_uv.m_positions.GetCount(); u < n; ++u) {
            const ObjPoint& p = positions[u];
            const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
            buckets[u] = finite ? static_cast<int32_t>(m_grid.BucketOf(p)) : -1;
        }
        return m_cellFaces.Build(m_uv, m_grid.BucketCount(), buckets, meter);
    }

    // Whether some face has several spots near every corner.
    bool AnyFaceWithoutAnchor() const
    {
        const int32_t* near = m_near.GetData();
        const int32_t* corners = m_sculpt.m_cornerVertices.GetData();
        for (int32_t f = 0, faces = m_sculpt.FaceCount(); f < faces; ++f) {
            int32_t c = m_sculpt.FirstCorner(f);
            const int32_t end = m_sculpt.FirstCorner(f + 1);
            while (c < end && near[corners[c]] == kNearSeveral)
                ++c;
            if (c == end)
                return true;
        }
        return false;
    }

    // Whether UV vertex `u` stands on `spot`; read from the spots only where some share
    // one, so that most files look up no more than the vertex numbers.
    bool OnSpot(int32_t u, int32_t spot) const
    {
        return u == spot || (m_spotOf != nullptr && m_spotOf[u] == spot);
    }

    // Whether sculpt vertex `s`, which has a spot or several near it, lies within the
    // tolerance of UV vertex `u`.
    bool Fits(int32_t s, int32_t u) const
    {
        const int32_t near = m_near.GetData()[s];
        if (near >= 0)
            return OnSpot(u, near);
        assert(near == kNearSeveral);
        return WithinTolerance(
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
    // has a single spot near it) only the pairings that put that spot on it are tried.
    template <class Found>
    void ForEachFit(
        const int32_t* sculptCorners, int32_t n, int32_t anchor, int32_t f, Found&& found) const
    {
        const int32_t* uvCorners = m_uv.m_cornerVertices.GetData() + m_uv.FirstCorner(f);
        const int32_t target = anchor >= 0 ? m_near.GetData()[sculptCorners[anchor]] : -1;
        for (int32_t j = 0; j < n; ++j) {
            if (anchor >= 0 && !OnSpot(uvCorners[j], target))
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

    // For a long face whose every corner has one spot: the spots of its corners and their
    // failure function, in `scratch`.
    void LongFaceSpots(int32_t face, CLongFaceScratch& scratch) const
    {
        if (scratch.face == face)
            return;
        const int32_t n = m_sculpt.CornerCount(face);
        const int32_t* corners = m_sculpt.m_cornerVertices.GetData() + m_sculpt.FirstCorner(face);
        if (scratch.spots.GetCount() < n) {
            scratch.spots.SetSizeForOverwrite(std::max(n, 2 * scratch.spots.GetCount()));
            scratch.failure.SetSizeForOverwrite(scratch.spots.GetCount());
        }
        int32_t* spots = scratch.spots.GetData();
        for (int32_t i = 0; i < n; ++i)
            spots[i] = m_near.GetData()[corners[i]];
        CycleFailure(spots, n, scratch.failure.GetData());
        scratch.face = face;
    }

    // The rotations of UV face `f` (one way round) that lay it on the long face in
    // `scratch`.
    CycleRotations LongFaceFits(
        const CLongFaceScratch& scratch, int32_t n, int32_t f, bool backwards, bool onlyAny) const
    {
        const int32_t* uvCorners = m_uv.m_cornerVertices.GetData() + m_uv.FirstCorner(f);
        return FitRotations(
            scratch.spots.GetData(), scratch.failure.GetData(), n,
            [&](int32_t j) { return m_spotOf != nullptr ? m_spotOf[uvCorners[j]] : uvCorners[j]; },
            backwards, onlyAny);
    }

    // The way UV face `best` lies on the sculpt face: the lowest pairing, or
    // kPairingAmbiguous when two ways give some corner different UVs. UVs are equal or
    // not, so comparing every way with the first found is enough.
    int32_t ChoosePairing(int32_t face, const int32_t* corners, int32_t n, int32_t anchor,
        int32_t best, bool longKeyed, const CLongFaceScratch& scratch) const
    {
        if (!longKeyed) {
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
            return differ ? kPairingAmbiguous : lowest;
        }
        // Every way in one direction is the first one turned by a multiple of the step:
        // they agree when the UV face's UVs repeat after the step, and those one way
        // round agree with those the other way round when their first ones do.
        const CycleRotations forwards = LongFaceFits(scratch, n, best, false, false);
        const CycleRotations backwards = LongFaceFits(scratch, n, best, true, false);
        const int32_t step = forwards.first >= 0 ? forwards.step : backwards.step;
        if (step < n && PairingsDiffer(m_sculpt, face, m_uv, best, 0, 2 * step))
            return kPairingAmbiguous;
        if (forwards.first < 0)
            return 2 * backwards.first + 1;
        if (backwards.first < 0)
            return 2 * forwards.first;
        if (PairingsDiffer(m_sculpt, face, m_uv, best, 2 * forwards.first, 2 * backwards.first + 1))
            return kPairingAmbiguous;
        return std::min(2 * forwards.first, 2 * backwards.first + 1);
    }

    // The key of the spots near the face's corners, when each has exactly one.
    bool NearKey(int32_t face, uint64_t& key) const
    {
        const int32_t n = m_sculpt.CornerCount(face);
        const int32_t* corners = m_sculpt.m_cornerVertices.GetData() + m_sculpt.FirstCorner(face);
        const int32_t* near = m_near.GetData();
        key = CUvFaceTable::KeyStart(n);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t spot = near[corners[i]];
            if (spot < 0)
                return false;
            key += CUvFaceTable::KeyTerm(spot);
        }
        return true;
    }

    // `keyed` and `key`: what NearKey gives for the face.
    PolyFaceMatch MatchFace(int32_t face, bool keyed, uint64_t key, CLongFaceScratch& scratch) const
    {
        const int32_t n = m_sculpt.CornerCount(face);
        const int32_t* corners = m_sculpt.m_cornerVertices.GetData() + m_sculpt.FirstCorner(face);
        const int32_t* near = m_near.GetData();
        constexpr int32_t kNoFace = std::numeric_limits<int32_t>::max();
        int32_t best = kNoFace;
        int32_t anchor = -1;
        const bool longKeyed = keyed && n > kShortFace;
        if (keyed) {
            // Every corner has a single spot: only faces on exactly those can fit, found
            // under their own vertices or (with a corner on a later vertex of its spot)
            // under their spots.
            anchor = 0;
            const auto firstFit = [&](int32_t f) {
                if (f >= best || m_uv.CornerCount(f) != n)
                    return f < best;
                if (longKeyed) {
                    LongFaceSpots(face, scratch);
                    if (LongFaceFits(scratch, n, f, false, true).first >= 0
                        || LongFaceFits(scratch, n, f, true, true).first >= 0)
                        best = f;
                } else if (AnyFit(corners, n, anchor, f)) {
                    best = f;
                }
                return best == kNoFace;
            };
            m_table.ForEachCandidate(key, firstFit);
            if (m_spotOf != nullptr)
                m_spotTable.ForEachCandidate(key, firstFit);
        } else {
            // The candidates are the faces around the spot of a corner that has one (the
            // one with the fewest), or else around every spot near the first corner.
            for (int32_t i = 0; i < n; ++i) {
                if (near[corners[i]] == kNearNone)
                    return { -1, kPairingNone };
            }
            int32_t fewest = std::numeric_limits<int32_t>::max();
            for (int32_t i = 0; i < n; ++i) {
                if (near[corners[i]] >= 0 && m_spotFaces.Count(near[corners[i]]) < fewest) {
                    anchor = i;
                    fewest = m_spotFaces.Count(near[corners[i]]);
                }
            }
            const auto firstFitAt = [&](const CSpotFaces& lists, int32_t list) {
                lists.ForEach(list, n, best, [&](int32_t f) {
                    if (!AnyFit(corners, n, anchor, f))
                        return true;
                    best = f;
                    return false;
                });
            };
            if (anchor >= 0) {
                firstFitAt(m_spotFaces, near[corners[anchor]]);
            } else {
                // Every spot near the first corner is in one of these buckets: their faces
                // are all the candidates, and a few more, which then do not fit. However
                // many spots stand near, the work is that of a few lists.
                CPointGrid::NearBuckets buckets {};
                m_grid.FindBuckets(m_sculpt.m_positions.GetData()[corners[0]], buckets);
                for (int i = 0; i < buckets.count; ++i)
                    firstFitAt(m_cellFaces, static_cast<int32_t>(buckets.bucket[i]));
            }
        }
        if (best == kNoFace)
            return { -1, kPairingNone };
        const int32_t pairing = ChoosePairing(face, corners, n, anchor, best, longKeyed, scratch);
        return { best, pairing };
    }

    // The counts, in four passes told to `meter` chunk by chunk; false when it asked to
    // stop.
    bool Summarise(CPolyMatch& match, const CStageMeter& meter) const
    {
        // Which spots more than one UV vertex stands on.
        const int32_t* spotOf = m_spotOf;
        CArray<uint8_t> sharedSpots;
        if (spotOf != nullptr) {
            sharedSpots.SetSize(m_uv.m_positions.GetCount());
            uint8_t* shared = sharedSpots.GetData();
            const bool marked = MeteredChunks(
                m_uv.m_positions.GetCount(), meter.Span(0.0, 0.25), [&](int32_t from, int32_t to) {
                    for (int32_t u = from; u < to; ++u) {
                        if (spotOf[u] >= 0 && spotOf[u] != u)
                            shared[spotOf[u]] = 1;
                    }
                });
            if (!marked)
                return false;
        }
        const uint8_t* shared = sharedSpots.GetData();
        const int32_t* near = m_near.GetData();
        VertexCorrespondence& vertices = match.m_vertices;
        const bool counted = MeteredChunks(
            m_near.GetCount(), meter.Span(0.25, 0.5), [&](int32_t from, int32_t to) {
                for (int32_t v = from; v < to; ++v) {
                    if (near[v] >= 0 && (spotOf == nullptr || shared[near[v]] == 0)) {
                        ++vertices.one;
                        vertices.sameNumber += near[v] == v ? 1 : 0;
                    } else if (near[v] == kNearNone) {
                        ++vertices.none;
                    } else {
                        ++vertices.several;
                    }
                }
            });
        if (!counted)
            return false;
        sharedSpots.RemoveAll();
        const PolyFaceMatch* faces = match.m_faces.GetData();
        const bool tallied = MeteredChunks(
            match.m_faces.GetCount(), meter.Span(0.5, 0.75), [&](int32_t from, int32_t to) {
                for (int32_t f = from; f < to; ++f) {
                    match.m_matched += faces[f].pairing >= 0 ? 1 : 0;
                    match.m_ambiguous += faces[f].pairing == kPairingAmbiguous ? 1 : 0;
                }
            });
        if (!tallied)
            return false;
        if (!MeteredChunks(m_uv.FaceCount(), meter.Span(0.75, 1.0), [&](int32_t from, int32_t to) {
                for (int32_t f = from; f < to; ++f)
                    match.m_uvFacesWithoutTexture += m_uv.HasTexture(f) ? 0 : 1;
            }))
            return false;
        match.m_unusedUvFaces = CountUnusedFaces(
            match.m_faces.GetCount(),
            [faces](int32_t f) { return faces[f].pairing >= 0 ? faces[f].uvFace : -1; },
            m_uv.FaceCount(), [&](int32_t u) { return m_uv.HasTexture(u); });
        return true;
    }

    const CPolyMesh& m_sculpt;
    const CPolyMesh& m_uv;
    double m_tolerance;
    bool m_gridBuilt = false;
    bool m_tableBuilt = false;
    // The search from the sculpt's vertices: open once near[] is sized; the next chunk to
    // take, vertices searched, and whether some vertex has several spots near it.
    std::atomic<bool> m_searchOpen { false };
    std::atomic<int32_t> m_nextChunk { 0 };
    std::atomic<int32_t> m_searched { 0 };
    std::atomic<bool> m_anySeveral { false };
    // Kept (its spots always, its search index for faces whose every corner has several
    // spots near it) while the faces are matched.
    CPointGrid m_grid;
    CUvFaceTable m_table;
    // Each UV vertex's spot, or null when every one is a spot of its own; and the table of
    // the faces with a corner on a later vertex of its spot, by spots.
    const int32_t* m_spotOf = nullptr;
    CUvFaceTable m_spotTable;
    // Per sculpt vertex: the one spot within the tolerance, kNearNone or kNearSeveral.
    CArray<int32_t> m_near;
    // Built only when some vertex has several spots near it, and (around the spots of
    // each grid bucket) only when some face has several near every corner.
    CSpotFaces m_spotFaces;
    CSpotFaces m_cellFaces;
};

namespace {

void StartMatch(CPolyMatch& match, double tolerance)
{
    match.m_faces.RemoveAll();
    match.m_matched = 0;
    match.m_ambiguous = 0;
    match.m_unusedUvFaces = 0;
    match.m_uvFacesWithoutTexture = 0;
    match.m_vertices = {};
    match.m_tolerance = tolerance;
}

} // namespace

void MatchPolyFaces(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match)
{
    assert(uv.m_cornerTex.GetCount() == uv.m_cornerVertices.GetCount());
    StartMatch(match, tolerance);
    CFaceMatcher(sculpt, uv, tolerance).Run(match);
}

CPolyMatchSteps::CPolyMatchSteps(const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance,
    CPolyMatch& match, const CStageMeter& meter)
    : m_matcher(std::make_unique<CFaceMatcher>(sculpt, uv, tolerance))
    , m_match(match)
    , m_meter(meter)
{
    assert(uv.m_cornerTex.GetCount() == uv.m_cornerVertices.GetCount());
    StartMatch(match, tolerance);
}

CPolyMatchSteps::~CPolyMatchSteps() = default;

// The indexes of the UV file alone are built side by side before Prepare, and both take
// the first share of the preparation (its meter keeps the farther of the two); Prepare
// builds the rest after the search from every sculpt vertex.
void CPolyMatchSteps::PrepareGrid()
{
    assert(m_step == Step::kIndexes);
    m_matcher->PrepareGrid(m_meter.Span(0.0, kPreparedShare / 4));
}

void CPolyMatchSteps::PrepareTable()
{
    assert(m_step == Step::kIndexes);
    m_matcher->PrepareTable(m_meter.Span(0.0, kPreparedShare / 4));
}

bool CPolyMatchSteps::OpenSearch()
{
    assert(m_step == Step::kIndexes);
    return m_matcher->OpenSearch() && m_matcher->Search(SearchMeter());
}

bool CPolyMatchSteps::Search()
{
    assert(m_step == Step::kIndexes);
    return m_matcher->Search(SearchMeter());
}

CStageMeter CPolyMatchSteps::SearchMeter() const
{
    return m_meter.Span(kPreparedShare / 4, kPreparedShare * 3 / 4);
}

bool CPolyMatchSteps::Prepare()
{
    assert(m_step == Step::kIndexes);
    m_step = Step::kStopped;
    if (!m_meter.Report(kPreparedShare / 4))
        return false;
    if (!m_matcher->Prepare(
            m_match, SearchMeter(), m_meter.Span(kPreparedShare * 3 / 4, kPreparedShare)))
        return false;
    if (!m_meter.Report(kPreparedShare))
        return false;
    m_step = Step::kPrepared;
    return true;
}

bool CPolyMatchSteps::MatchFaces(int32_t begin, int32_t end)
{
    // Only after a Prepare that went through: a stopped one leaves the faces unsized.
    assert(m_step == Step::kPrepared);
    m_rangedFaces.fetch_add(end - begin, std::memory_order_relaxed);
    m_matcher->MatchRange(m_match.m_faces.GetData(), begin, end);
    const int32_t faces = m_match.m_faces.GetCount();
    return m_meter.Span(kPreparedShare, kMatchedShare)
        .Report(faces > 0 ? static_cast<double>(end) / faces : 1.0);
}

bool CPolyMatchSteps::Finish()
{
    assert(m_step == Step::kPrepared);
    // The ranges may have run on other threads: the caller has waited for them, so their
    // counts are all in.
    assert(m_rangedFaces.load(std::memory_order_relaxed) == m_match.m_faces.GetCount());
    m_step = Step::kFinished;
    // The counts' passes tell their chunks; an empty pass tells nothing, so the end is told
    // once more.
    if (!m_matcher->Finish(m_match, m_meter.Span(kMatchedShare, 1.0)) || !m_meter.Report(1.0))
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
    assert(corner >= 0 && corner < n);
    assert(uv.CornerCount(m.uvFace) == n);
    return uv.m_cornerTex[uv.FirstCorner(m.uvFace) + PairedCorner(m.pairing, corner, n)];
}

bool PairingsDiffer(const CPolyMesh& sculpt, int32_t face, const CPolyMesh& uv, int32_t uvFace,
    int32_t a, int32_t b)
{
    const int32_t n = sculpt.CornerCount(face);
    assert(uv.CornerCount(uvFace) == n);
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
