/*
 * Lays one mesh's faces on another's by following shared edges, starting from a seed pair. Walk
 * does the search and Lay commits one face at a time, appending it to m_walked, which is both the
 * result and the queue Walk reads from. The per-face and per-vertex maps are sized once for the
 * whole meshes. Each walk begins with Reset, which undoes just the entries the last one recorded,
 * so many short walks on large meshes stay cheap.
 */
#include "topology/correspondence_walk.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Walk tells a laid face by a pairing of zero or more, so an unlaid one must carry a negative
// pairing.
constexpr PolyFaceMatch kUnlaid { -1, kPairingNone };

} // namespace

CCorrespondenceWalk::CCorrespondenceWalk(const CPolyMesh& sculpt, const CPieceTables& sculptTables,
    const CPolyMesh& uv, const CPieceTables& uvTables, const SimilarityTransform* uvToSculpt)
    : m_sculpt(sculpt)
    , m_sculptTables(sculptTables)
    , m_uv(uv)
    , m_uvTables(uvTables)
    , m_transform(uvToSculpt)
{
    m_partner.SetSizeForOverwrite(sculpt.FaceCount());
    std::fill(m_partner.GetData(), m_partner.GetData() + sculpt.FaceCount(), kUnlaid);
    m_uvTaken.SetSize(uv.FaceCount());
    m_toUv.SetSizeForOverwrite(sculpt.m_positions.GetCount());
    std::fill(m_toUv.GetData(), m_toUv.GetData() + sculpt.m_positions.GetCount(), -1);
    m_toSculpt.SetSizeForOverwrite(uv.m_positions.GetCount());
    std::fill(m_toSculpt.GetData(), m_toSculpt.GetData() + uv.m_positions.GetCount(), -1);
}

void CCorrespondenceWalk::Reset()
{
    // The partner entry names the UV face to free, so it is read before being overwritten.
    for (int32_t n = 0; n < m_walked.GetCount(); ++n) {
        const int32_t f = m_walked.GetData()[n];
        m_uvTaken.GetData()[m_partner.GetData()[f].uvFace] = 0;
        m_partner.GetData()[f] = kUnlaid;
    }
    for (int32_t n = 0; n < m_mappedSculpt.GetCount(); ++n)
        m_toUv.GetData()[m_mappedSculpt.GetData()[n]] = -1;
    for (int32_t n = 0; n < m_mappedUv.GetCount(); ++n)
        m_toSculpt.GetData()[m_mappedUv.GetData()[n]] = -1;
    m_walked.RemoveAll();
    m_mappedSculpt.RemoveAll();
    m_mappedUv.RemoveAll();
    m_distanceSum = 0.0;
    m_corners = 0;
}

// The caller must pass a face not yet laid, since only the UV side is tested for being taken.
bool CCorrespondenceWalk::Lay(int32_t face, PolyFaceMatch with)
{
    const int32_t n = m_sculpt.CornerCount(face);
    if (m_uv.CornerCount(with.uvFace) != n || m_uvTaken.GetData()[with.uvFace] != 0)
        return false;
    const int32_t first = m_sculpt.FirstCorner(face);
    const int32_t uvFirst = m_uv.FirstCorner(with.uvFace);
    const int32_t* sculptVertices = m_sculpt.m_cornerVertices.GetData();
    const int32_t* uvVertices = m_uv.m_cornerVertices.GetData();
    int32_t* toUv = m_toUv.GetData();
    int32_t* toSculpt = m_toSculpt.GetData();
    // Every corner checked before any is kept, so that a face refused leaves no trace.
    for (int32_t c = 0; c < n; ++c) {
        const int32_t s = sculptVertices[first + c];
        const int32_t u = uvVertices[uvFirst + PairedCorner(with.pairing, c, n)];
        // Both directions are tested: toUv alone would let two sculpt vertices share one UV
        // vertex.
        if ((toUv[s] >= 0 && toUv[s] != u) || (toSculpt[u] >= 0 && toSculpt[u] != s)
            || m_sculptTables.Valence(s) != m_uvTables.Valence(u))
            return false;
    }
    // (A face whose two corners share a vertex has only tangled edges, so a walk never
    // leaves it; it may still be a seed, and its repeated vertex then pairs once.)
    for (int32_t c = 0; c < n; ++c) {
        const int32_t s = sculptVertices[first + c];
        const int32_t u = uvVertices[uvFirst + PairedCorner(with.pairing, c, n)];
        // The loop above sees the maps as they were before this face, so a vertex repeated within
        // it can conflict only here. If corners 0 and 2 are both vertex 5 and pair with 7 and 9,
        // corner 0 maps 5 to 7 and corner 2 is refused. Entries already made are on the mapped
        // lists, so the next Reset clears them.
        if (toUv[s] < 0) {
            toUv[s] = u;
            m_mappedSculpt.AddDoubling(s);
        } else if (toUv[s] != u) {
            return false;
        }
        if (toSculpt[u] < 0) {
            toSculpt[u] = s;
            m_mappedUv.AddDoubling(u);
        } else if (toSculpt[u] != s) {
            return false;
        }
        // Taken per corner, so a vertex counts once for each laid face around it, in step with
        // m_corners.
        if (m_distances) {
            const ObjPoint& p = m_sculpt.m_positions.GetData()[s];
            ObjPoint q = m_uv.m_positions.GetData()[u];
            if (m_transform != nullptr)
                q = m_transform->Apply(q);
            const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            m_distanceSum += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
    m_corners += n;
    m_partner.GetData()[face] = with;
    m_uvTaken.GetData()[with.uvFace] = 1;
    m_walked.AddDoubling(face);
    return true;
}

CCorrespondenceWalk::End CCorrespondenceWalk::Walk(
    int32_t seed, PolyFaceMatch with, int32_t limit, bool distances, double farAbove)
{
    assert(limit >= 1 && with.pairing >= 0);
    Reset();
    m_distances = distances;
    const CEdgeTable& sculptEdges = m_sculptTables.Edges();
    const CEdgeTable& uvEdges = m_uvTables.Edges();
    const int32_t* sculptVertices = m_sculpt.m_cornerVertices.GetData();
    const int32_t* uvVertices = m_uv.m_cornerVertices.GetData();
    const PolyFaceMatch* partner = m_partner.GetData();
    if (!Lay(seed, with))
        return End::kBroken;
    // The count and data pointer are read afresh because Lay appends to m_walked during the loop.
    for (int32_t head = 0; head < m_walked.GetCount(); ++head) {
        if (distances && m_distanceSum > farAbove)
            return End::kFar;
        const int32_t g = m_walked.GetData()[head];
        const PolyFaceMatch w = partner[g];
        const int32_t n = m_sculpt.CornerCount(g);
        const int32_t first = m_sculpt.FirstCorner(g);
        const int32_t uvFirst = m_uv.FirstCorner(w.uvFace);
        for (int32_t c = 0; c < n; ++c) {
            // The UV edge between the corners that corners c and c + 1 pair with, named by
            // the corner it starts from.
            const int32_t j = PairedCorner(w.pairing, c, n);
            const int32_t j1 = PairedCorner(w.pairing, c + 1 == n ? 0 : c + 1, n);
            // With four corners, j = 3 and j1 = 0 run forward and the edge starts at 3; j = 2 and
            // j1 = 1 run backward and it starts at 1.
            const int32_t uvEdge = uvFirst + (j1 == (j + 1 == n ? 0 : j + 1) ? j : j1);
            const int32_t across = sculptEdges.Across(first + c);
            const int32_t uvAcross = uvEdges.Across(uvEdge);
            if (across < 0 || uvAcross < 0) {
                // Negative values tell the kinds of uncrossable edge apart, so this catches open
                // against tangled as well as an edge only one mesh can cross.
                if (across != uvAcross && !m_lenient)
                    return End::kBroken;
                continue;
            }
            const int32_t h = sculptEdges.FaceOf(across);
            const int32_t v = uvEdges.FaceOf(uvAcross);
            const int32_t m = m_sculpt.CornerCount(h);
            // Tested before the turn is worked out, as k and t must wrap at the same m. Leniency
            // does not relax it.
            if (m_uv.CornerCount(v) != m)
                return End::kBroken;
            // Corner k of h starts the shared edge, as corner t of v does; the vertex at k
            // stands for one of the UV edge's ends, and that says the turn and direction.
            const int32_t k = across - m_sculpt.FirstCorner(h);
            const int32_t uvToFirst = m_uv.FirstCorner(v);
            const int32_t t = uvAcross - uvToFirst;
            const int32_t t1 = t + 1 == m ? 0 : t + 1;
            // Never -1: this vertex is an end of the shared edge, and laying g mapped both ends.
            const int32_t image = m_toUv.GetData()[sculptVertices[across]];
            PolyFaceMatch laid;
            laid.uvFace = v;
            // (The UV edge across has the same two vertices as the one left, and the vertex
            // at k is laid on one of them.)
            if (uvVertices[uvToFirst + t] == image) {
                // With m = 4, k = 1 and t = 0, the turn is -1, wrapped to 3, giving pairing 6.
                laid.pairing = 2 * (t - k < 0 ? t - k + m : t - k);
            } else {
                assert(uvVertices[uvToFirst + t1] == image);
                // Reversed, k pairs with the UV edge's far end: m = 4, k = 3 and t1 = 2 sum to 5,
                // wrapped to 1, giving pairing 3.
                laid.pairing = 2 * (t1 + k >= m ? t1 + k - m : t1 + k) + 1;
            }
            const PolyFaceMatch already = partner[h];
            if (already.pairing >= 0) {
                // Reaching a face again by another edge must imply the same pairing, which is how
                // rings of faces are checked for closing up.
                if (already.uvFace != laid.uvFace || already.pairing != laid.pairing)
                    return End::kBroken;
                continue;
            }
            // Skips rather than stops, so edges between faces already laid are still compared once
            // the limit is reached.
            if (m_walked.GetCount() >= limit)
                continue;
            if (!Lay(h, laid))
                return End::kBroken;
        }
    }
    if (distances && m_distanceSum > farAbove)
        return End::kFar;
    return End::kHolds;
}
