#include "topology/neighbourhood_anchors.h"

#include "topology/correspondence_walk.h"
#include "topology/key_counts.h"
#include "topology/similarity.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kPatchFaces = 48;
constexpr int32_t kMostPairings = 2048;
// Sculpt faces tried as seeds, and candidates kept of each.
constexpr int32_t kSeeds = 4;
constexpr int32_t kKept = 2;
// Distinct keys looked at among the faces on the vertices a transform lays.
constexpr int32_t kNearKeys = 64;

struct KeyCount {
    uint64_t key;
    int32_t uvCount;
};

struct Fit {
    SimilarityTransform transform;
    // The fit's root mean square error over the patch's root mean square spread.
    double error;
};

// The corners of the faces walked, UV and sculpt, pair by pair.
void PatchPoints(const CPolyMesh& sculpt, const CPolyMesh& uv, const CCorrespondenceWalk& walk,
    CArray<ObjPoint>& from, CArray<ObjPoint>& to)
{
    from.RemoveAll();
    to.RemoveAll();
    for (int32_t k = 0; k < walk.WalkedCount(); ++k) {
        const int32_t f = walk.Walked(k);
        const PolyFaceMatch with = walk.PartnerOf(f);
        const int32_t corners = sculpt.CornerCount(f);
        for (int32_t c = 0; c < corners; ++c) {
            const int32_t s = sculpt.m_cornerVertices[sculpt.FirstCorner(f) + c];
            const int32_t v = uv.m_cornerVertices[uv.FirstCorner(with.uvFace)
                + PairedCorner(with.pairing, c, corners)];
            from.AddDoubling(uv.m_positions[v]);
            to.AddDoubling(sculpt.m_positions[s]);
        }
    }
}

// The similarity that lays `from` on `to` with the handedness `reflected`, and its error
// for the patch's size; false when there is none.
bool FitPatch(const CArray<ObjPoint>& from, const CArray<ObjPoint>& to, bool reflected, Fit& fit)
{
    ObjPoint mean { 0.0, 0.0, 0.0 };
    const double share = 1.0 / to.GetCount();
    for (int32_t k = 0; k < to.GetCount(); ++k) {
        mean.x += to[k].x * share;
        mean.y += to[k].y * share;
        mean.z += to[k].z * share;
    }
    double spread = 0.0;
    for (int32_t k = 0; k < to.GetCount(); ++k) {
        const double dx = to[k].x - mean.x, dy = to[k].y - mean.y, dz = to[k].z - mean.z;
        spread += dx * dx + dy * dy + dz * dz;
    }
    if (!(spread > 0.0) || !std::isfinite(spread))
        return false;
    if (!FitSimilarity(from, to, reflected, fit.transform))
        return false;
    double error = 0.0;
    for (int32_t k = 0; k < from.GetCount(); ++k) {
        const ObjPoint p = fit.transform.Apply(from[k]);
        const double dx = p.x - to[k].x, dy = p.y - to[k].y, dz = p.z - to[k].z;
        error += dx * dx + dy * dy + dz * dz;
    }
    fit.error = std::sqrt(error / spread);
    return std::isfinite(fit.error);
}

// Keeps `fit` among the kKept of least error, in increasing order.
void Keep(const Fit& fit, Fit (&kept)[kKept], int32_t& keptCount)
{
    int32_t at = keptCount < kKept ? keptCount++ : kKept;
    while (at > 0 && kept[at - 1].error > fit.error) {
        if (at < kKept)
            kept[at] = kept[at - 1];
        --at;
    }
    if (at < kKept)
        kept[at] = fit;
}

// A sculpt face to lay on the UV faces of its key, and how many those are.
struct Seed {
    int32_t face;
    uint64_t key;
    int32_t uvCount;
};

// Each seed laid on every UV face of its key, each pairing, walked over a patch; the two
// fits of least error of each seed appended to `candidates`. Seeds after the budget of
// pairings is spent are passed over.
void FitSeeds(const CPolyMesh& sculpt, const CPolyMesh& uv, const CPieceTables& sculptTables,
    const CPieceTables& uvTables, const CArray<Seed>& seeds,
    CArray<SimilarityTransform>& candidates)
{
    CCorrespondenceWalk walk(sculpt, sculptTables, uv, uvTables, nullptr);
    // Patches are only fitted: one may hold a hole one file has and the other not.
    walk.SetLenient(true);
    CArray<ObjPoint> from;
    CArray<ObjPoint> to;
    CArray<int32_t> uvSeeds;
    int32_t pairings = 0;
    for (int32_t k = 0; k < seeds.GetCount(); ++k) {
        const int32_t seed = seeds[k].face;
        const int32_t n = sculpt.CornerCount(seed);
        pairings += seeds[k].uvCount * 2 * n;
        if (pairings > kMostPairings)
            break;
        uvSeeds.RemoveAll();
        for (int32_t u = 0; u < uv.FaceCount(); ++u) {
            if (uv.CornerCount(u) == n && uvTables.FaceKey(u) == seeds[k].key)
                uvSeeds.AddDoubling(u);
        }
        Fit kept[kKept];
        int32_t keptCount = 0;
        for (int32_t m = 0; m < uvSeeds.GetCount(); ++m) {
            const int32_t u = uvSeeds[m];
            for (int32_t pairing = 0; pairing < 2 * n; ++pairing) {
                if (walk.Walk(seed, { u, pairing }, kPatchFaces)
                    != CCorrespondenceWalk::End::kHolds)
                    continue;
                PatchPoints(sculpt, uv, walk, from, to);
                // One fit a correspondence, the better handed: a flat patch fits its own
                // mirror image as well, which would take the place of another
                // correspondence among those kept.
                Fit fits[2];
                const bool straight = FitPatch(from, to, false, fits[0]);
                const bool mirrored = FitPatch(from, to, true, fits[1]);
                if (straight && (!mirrored || fits[0].error <= fits[1].error))
                    Keep(fits[0], kept, keptCount);
                else if (mirrored)
                    Keep(fits[1], kept, keptCount);
            }
        }
        for (int32_t c = 0; c < keptCount; ++c)
            candidates.AddDoubling(kept[c].transform);
    }
}

} // namespace

void NeighbourhoodCandidates(const CPolyMesh& sculpt, const CPolyMesh& uv, CMeshPieces& pieces,
    CArray<SimilarityTransform>& candidates)
{
    // FindSimilarity asks only for models with corners.
    assert(sculpt.FaceCount() > 0 && uv.FaceCount() > 0);
    pieces.Build();
    const CPieceTables& sculptTables = pieces.Sculpt();
    const CPieceTables& uvTables = pieces.Uv();
    CKeyCounts sculptCounts(sculpt.FaceCount());
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f)
        sculptCounts.Add(sculptTables.FaceKey(f));
    CKeyCounts uvCounts(uv.FaceCount());
    for (int32_t u = 0; u < uv.FaceCount(); ++u)
        uvCounts.Add(uvTables.FaceKey(u));
    // The keys both files have whose UV faces give the fewest pairings to try, rarest
    // first, each with its first sculpt face as a seed: seeds of several keys lie in
    // several places, so that a piece that moved on its own, or whose neighbourhood is its
    // own turn or mirror image (a flat grid's is), does not decide alone.
    CArray<KeyCount> keys;
    sculptCounts.ForEach([&](uint64_t key, int32_t) {
        const int32_t uvCount = uvCounts.Count(key);
        if (uvCount > 0)
            keys.AddDoubling({ key, uvCount });
    });
    std::sort(
        keys.GetData(), keys.GetData() + keys.GetCount(), [](const KeyCount& a, const KeyCount& b) {
            return a.uvCount != b.uvCount ? a.uvCount < b.uvCount : a.key < b.key;
        });
    CArray<int32_t> seedOf;
    seedOf.SetSizeForOverwrite(std::min<int32_t>(keys.GetCount(), kSeeds));
    std::fill(seedOf.GetData(), seedOf.GetData() + seedOf.GetCount(), -1);
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
        const uint64_t key = sculptTables.FaceKey(f);
        for (int32_t k = 0; k < seedOf.GetCount(); ++k) {
            if (keys[k].key == key && seedOf[k] < 0)
                seedOf[k] = f;
        }
    }
    CArray<Seed> seeds;
    for (int32_t k = 0; k < seedOf.GetCount(); ++k)
        seeds.AddDoubling({ seedOf[k], keys[k].key, keys[k].uvCount });
    FitSeeds(sculpt, uv, sculptTables, uvTables, seeds, candidates);
}

void NeighbourhoodCandidatesAt(const CPolyMesh& sculpt, const CPolyMesh& uv, CMeshPieces& pieces,
    const CArray<int32_t>& sculptVertices, CArray<SimilarityTransform>& candidates)
{
    // FindSimilarity asks only where its best lays a handful of corners.
    assert(!sculptVertices.IsEmpty());
    pieces.Build();
    const CPieceTables& sculptTables = pieces.Sculpt();
    const CPieceTables& uvTables = pieces.Uv();
    CArray<uint8_t> marked;
    marked.SetSize(sculpt.m_positions.GetCount());
    for (int32_t n = 0; n < sculptVertices.GetCount(); ++n)
        marked[sculptVertices[n]] = 1;
    CKeyCounts uvCounts(uv.FaceCount());
    for (int32_t u = 0; u < uv.FaceCount(); ++u)
        uvCounts.Add(uvTables.FaceKey(u));
    // The faces on those vertices whose keys the fewest UV faces share, a key once.
    CArray<Seed> near;
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
        if (marked[sculpt.m_cornerVertices[sculpt.FirstCorner(f)]] == 0)
            continue;
        const uint64_t key = sculptTables.FaceKey(f);
        const int32_t uvCount = uvCounts.Count(key);
        bool seen = false;
        for (int32_t k = 0; k < near.GetCount() && !seen; ++k)
            seen = near[k].key == key;
        if (uvCount > 0 && !seen && near.GetCount() < kNearKeys)
            near.AddDoubling({ f, key, uvCount });
    }
    // The keys most UV faces share first: a key of one UV face only says nothing of where
    // else the part might lie. Keys beyond the budget are passed over.
    std::sort(near.GetData(), near.GetData() + near.GetCount(), [](const Seed& a, const Seed& b) {
        return a.uvCount != b.uvCount ? a.uvCount > b.uvCount : a.key < b.key;
    });
    CArray<Seed> seeds;
    int32_t pairings = 0;
    for (int32_t k = 0; k < near.GetCount() && seeds.GetCount() < kSeeds; ++k) {
        const int32_t more = near[k].uvCount * 2 * sculpt.CornerCount(near[k].face);
        if (pairings + more > kMostPairings)
            continue;
        pairings += more;
        seeds.AddDoubling(near[k]);
    }
    FitSeeds(sculpt, uv, sculptTables, uvTables, seeds, candidates);
}
