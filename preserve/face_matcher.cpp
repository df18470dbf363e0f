#include "preserve/face_matcher.h"

#include "framework/prefetch.h"
#include "framework/side_task.h"
#include "framework/thread_count.h"
#include "preserve/face_fits.h"
#include "preserve/face_table.h"
#include "preserve/match_counts.h"
#include "preserve/split_faces.h"
#include "preserve/spot_faces.h"
#include "preserve/tolerance_grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace {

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

// The faces matched from what the search found, through the indexes around it.
class CPolyFaceMatching::CMatcher {
public:
    CMatcher(std::unique_ptr<NearSpots> found, const CPolyMesh& sculpt, const CPolyMesh& uv,
        double tolerance)
        : m_found(std::move(found))
        , m_sculpt(sculpt)
        , m_uv(uv)
        , m_grid(m_found->uvSide->grid)
        , m_table(m_found->uvSide->table)
        , m_spotOf(m_grid.SpotOf())
        , m_fit { sculpt, uv, m_found->near.GetData(), m_spotOf, tolerance }
    {
        assert(m_found->near.GetCount() == sculpt.m_positions.GetCount());
    }

    // Faces with a corner that has several spots near it walk the faces around a spot of
    // another corner, or (when every corner has several) around the spots in the buckets a
    // search from the first corner would walk. What the searches found is then all the
    // matching needs of the grid: its memory is given back before the faces are matched.
    // False when `meter` asked to stop.
    bool IndexAroundSpots(const CStageMeter& meter)
    {
        if (m_spotOf != nullptr
            && !m_spotTable.BuildBySpot(m_uv, m_spotOf, meter.Span(0.5, 0.7), ThreadCount()))
            return false;
        if (m_found->anySeveral) {
            if (!m_spotFaces.Build(
                    m_uv, m_uv.m_positions.GetCount(), m_spotOf, meter.Span(0.7, 0.85)))
                return false;
            if (AnyFaceWithoutAnchor() && !IndexCellFaces(meter.Span(0.85, 1.0)))
                return false;
        }
        m_grid.ReleaseSearch();
        return true;
    }

    // Sculpt faces [begin, end), on the caller's core; ranges may run side by side.
    void MatchRange(PolyFaceMatch* out, int32_t begin, int32_t end) const
    {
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
        LongFaceScratch scratch;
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

    SplitInputs SplitSide() const
    {
        return { m_sculpt, m_uv, m_fit.near, m_spotOf, m_table, m_spotTable };
    }

    bool Count(CPolyMatch& match, const CStageMeter& meter) const
    {
        assert(match.m_faces.GetCount() == m_sculpt.FaceCount());
        return CountMatch(match, m_uv, m_spotOf, m_found->near, meter);
    }

private:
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
        const int32_t* near = m_fit.near;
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

    // The way UV face `best` lies on the sculpt face: the lowest pairing, or
    // kPairingAmbiguous when two ways give some corner different UVs. UVs are equal or
    // not, so comparing every way with the first found is enough.
    int32_t ChoosePairing(int32_t face, const int32_t* corners, int32_t n, int32_t anchor,
        int32_t best, bool longKeyed, const LongFaceScratch& scratch) const
    {
        if (longKeyed)
            return ChooseLongPairing(face, n, best, scratch);
        int32_t first = -1;
        int32_t lowest = -1;
        bool differ = false;
        m_fit.ForEachFit(corners, n, anchor, best, [&](int32_t pairing) {
            if (first < 0)
                first = lowest = pairing;
            else
                differ = PairingsDiffer(m_sculpt, face, m_uv, best, first, pairing);
            lowest = std::min(lowest, pairing);
            return !differ;
        });
        return differ ? kPairingAmbiguous : lowest;
    }

    // Every way in one direction is the first one turned by a multiple of the step: they
    // agree when the UV face's UVs repeat after the step, and those one way round agree
    // with those the other way round when their first ones do.
    int32_t ChooseLongPairing(
        int32_t face, int32_t n, int32_t best, const LongFaceScratch& scratch) const
    {
        const CycleRotations forwards = LongFaceFits(m_fit, scratch, n, best, false, false);
        const CycleRotations backwards = LongFaceFits(m_fit, scratch, n, best, true, false);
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
        const int32_t* near = m_fit.near;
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
    PolyFaceMatch MatchFace(int32_t face, bool keyed, uint64_t key, LongFaceScratch& scratch) const
    {
        const int32_t n = m_sculpt.CornerCount(face);
        const int32_t* corners = m_sculpt.m_cornerVertices.GetData() + m_sculpt.FirstCorner(face);
        const int32_t* near = m_fit.near;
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
                    LongFaceSpots(m_fit, face, scratch);
                    if (LongFaceFits(m_fit, scratch, n, f, false, true).first >= 0
                        || LongFaceFits(m_fit, scratch, n, f, true, true).first >= 0)
                        best = f;
                } else if (m_fit.AnyFit(corners, n, anchor, f)) {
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
                    if (!m_fit.AnyFit(corners, n, anchor, f))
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

    std::unique_ptr<NearSpots> m_found;
    const CPolyMesh& m_sculpt;
    const CPolyMesh& m_uv;
    // Kept (its spots always, its search index for faces whose every corner has several
    // spots near it) while the faces are matched.
    CPointGrid& m_grid;
    const CUvFaceTable& m_table;
    // Each UV vertex's spot, or null when every one is a spot of its own; and the table of
    // the faces with a corner on a later vertex of its spot, by spots.
    const int32_t* m_spotOf;
    CUvFaceTable m_spotTable;
    const FitInputs m_fit;
    // Built only when some vertex has several spots near it, and (around the spots of
    // each grid bucket) only when some face has several near every corner.
    CSpotFaces m_spotFaces;
    CSpotFaces m_cellFaces;
};

CPolyFaceMatching::CPolyFaceMatching(
    std::unique_ptr<CMatcher> matcher, CPolyMatch& match, const CStageMeter& stage)
    : m_matcher(std::move(matcher))
    , m_split(std::make_unique<CSplitFaces>(m_matcher->SplitSide(), match))
    , m_match(match)
    , m_stage(stage)
{
}

CPolyFaceMatching::~CPolyFaceMatching() = default;

std::unique_ptr<CPolyFaceMatching> CPolyFaceMatching::Start(std::unique_ptr<NearSpots> found,
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match,
    const CStageMeter& stage)
{
    assert(found != nullptr && found->uvSide != nullptr);
    assert(uv.m_cornerTex.GetCount() == uv.m_cornerVertices.GetCount());
    StartMatch(match, tolerance);
    auto matcher = std::make_unique<CMatcher>(std::move(found), sculpt, uv, tolerance);
    if (!matcher->IndexAroundSpots(stage.Span(kPreparedShare * 3 / 4, kPreparedShare))
        || !stage.Report(kPreparedShare))
        return nullptr;
    match.m_faces.SetSizeForOverwrite(sculpt.FaceCount());
    return std::unique_ptr<CPolyFaceMatching>(
        new CPolyFaceMatching(std::move(matcher), match, stage));
}

std::unique_ptr<CPolyFaceMatching> CPolyFaceMatching::Prepare(const CPolyMesh& sculpt,
    const CPolyMesh& uv, double tolerance, CPolyMatch& match, const CStageMeter& stage)
{
    std::unique_ptr<UvSide> uvSide = PrepareUvSide(uv, tolerance, IndexMeter(stage));
    if (uvSide == nullptr)
        return nullptr;
    std::unique_ptr<NearSpots> found = SearchNearSpots(
        std::move(uvSide), sculpt, SearchMeter(stage), std::max(3, ThreadCount()));
    if (found == nullptr)
        return nullptr;
    return Start(std::move(found), sculpt, uv, tolerance, match, stage);
}

bool CPolyFaceMatching::MatchFaces(int32_t begin, int32_t end)
{
    m_matcher->MatchRange(m_match.m_faces.GetData(), begin, end);
    m_split->MatchRange(begin, end);
    const int32_t faces = m_match.m_faces.GetCount();
    return m_stage.Span(kPreparedShare, kMatchedShare)
        .Report(faces > 0 ? static_cast<double>(end) / faces : 1.0);
}

bool CPolyFaceMatching::Finish()
{
    assert(m_matcher != nullptr);
    // The counts' passes tell their chunks; an empty pass tells nothing, so the end is told
    // once more.
    if (!m_matcher->Count(m_match, m_stage.Span(kMatchedShare, 1.0)) || !m_stage.Report(1.0))
        return false;
    m_split->Count();
    // The indexes' pages go back now, while the output is still being written, rather than
    // at the end.
    m_split.reset();
    m_matcher.reset();
    return true;
}

void MatchPolyFaces(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match)
{
    std::unique_ptr<CPolyFaceMatching> matching
        = CPolyFaceMatching::Prepare(sculpt, uv, tolerance, match);
    InHalves(
        sculpt.FaceCount(), [&](int32_t begin, int32_t end) { matching->MatchFaces(begin, end); });
    matching->Finish();
}
