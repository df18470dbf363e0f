#include "topology/neighbourhood_anchors.h"

#include "topology/correspondence_walk.h"
#include "topology/similarity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kPatchFaces = 48;
constexpr int32_t kMostPairings = 512;
constexpr int32_t kKept = 4;

struct Fit {
    SimilarityTransform transform;
    // The fit's root mean square error over the patch's root mean square spread.
    double error;
};

// The keys of every face of `mesh`, sorted.
void SortedKeys(const CPolyMesh& mesh, const CPieceTables& tables, CArray<uint64_t>& keys)
{
    keys.SetSizeForOverwrite(mesh.FaceCount());
    for (int32_t f = 0; f < mesh.FaceCount(); ++f)
        keys[f] = tables.FaceKey(mesh, f);
    std::sort(keys.GetData(), keys.GetData() + keys.GetCount());
}

int32_t CountOf(const CArray<uint64_t>& sorted, uint64_t key)
{
    const uint64_t* begin = sorted.GetData();
    const uint64_t* end = begin + sorted.GetCount();
    const auto range = std::equal_range(begin, end, key);
    return static_cast<int32_t>(range.second - range.first);
}

} // namespace

void NeighbourhoodCandidates(const CPolyMesh& sculpt, const CPolyMesh& uv, CMeshPieces& pieces,
    CArray<SimilarityTransform>& candidates)
{
    if (sculpt.FaceCount() == 0 || uv.FaceCount() == 0)
        return;
    pieces.Build();
    const CPieceTables& sculptTables = pieces.Sculpt();
    const CPieceTables& uvTables = pieces.Uv();
    CArray<uint64_t> sculptKeys;
    CArray<uint64_t> uvKeys;
    SortedKeys(sculpt, sculptTables, sculptKeys);
    SortedKeys(uv, uvTables, uvKeys);
    // The key both files have whose UV faces give the fewest pairings to try.
    uint64_t seedKey = 0;
    int64_t fewest = std::numeric_limits<int64_t>::max();
    for (int32_t n = 0; n < sculptKeys.GetCount();) {
        int32_t m = n + 1;
        while (m < sculptKeys.GetCount() && sculptKeys[m] == sculptKeys[n])
            ++m;
        const int32_t uvCount = CountOf(uvKeys, sculptKeys[n]);
        if (uvCount > 0 && uvCount < fewest) {
            fewest = uvCount;
            seedKey = sculptKeys[n];
        }
        n = m;
    }
    if (fewest == std::numeric_limits<int64_t>::max())
        return;
    int32_t seed = 0;
    while (sculptTables.FaceKey(sculpt, seed) != seedKey)
        ++seed;
    const int32_t n = sculpt.CornerCount(seed);
    if (fewest * 2 * n > kMostPairings)
        return;

    CCorrespondenceWalk walk(sculpt, sculptTables, uv, uvTables, nullptr);
    Fit kept[kKept];
    int32_t keptCount = 0;
    CArray<ObjPoint> from;
    CArray<ObjPoint> to;
    for (int32_t u = 0; u < uv.FaceCount(); ++u) {
        if (uv.CornerCount(u) != n || uvTables.FaceKey(uv, u) != seedKey)
            continue;
        for (int32_t pairing = 0; pairing < 2 * n; ++pairing) {
            if (walk.Walk(seed, { u, pairing }, kPatchFaces) != CCorrespondenceWalk::End::kHolds)
                continue;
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
            double spread = 0.0;
            ObjPoint mean { 0.0, 0.0, 0.0 };
            for (int32_t k = 0; k < to.GetCount(); ++k) {
                mean.x += to[k].x / to.GetCount();
                mean.y += to[k].y / to.GetCount();
                mean.z += to[k].z / to.GetCount();
            }
            for (int32_t k = 0; k < to.GetCount(); ++k) {
                const double dx = to[k].x - mean.x, dy = to[k].y - mean.y, dz = to[k].z - mean.z;
                spread += dx * dx + dy * dy + dz * dz;
            }
            if (!(spread > 0.0) || !std::isfinite(spread))
                continue;
            for (const bool reflected : { false, true }) {
                Fit fit;
                if (!FitSimilarity(from, to, reflected, fit.transform))
                    continue;
                double error = 0.0;
                for (int32_t k = 0; k < from.GetCount(); ++k) {
                    const ObjPoint p = fit.transform.Apply(from[k]);
                    const double dx = p.x - to[k].x, dy = p.y - to[k].y, dz = p.z - to[k].z;
                    error += dx * dx + dy * dy + dz * dz;
                }
                fit.error = std::sqrt(error / spread);
                if (!std::isfinite(fit.error))
                    continue;
                // Kept in increasing order of error.
                int32_t at = keptCount < kKept ? keptCount++ : kKept;
                while (at > 0 && kept[at - 1].error > fit.error) {
                    if (at < kKept)
                        kept[at] = kept[at - 1];
                    --at;
                }
                if (at < kKept)
                    kept[at] = fit;
            }
        }
    }
    for (int32_t k = 0; k < keptCount; ++k)
        candidates.AddDoubling(kept[k].transform);
}
