#include "transfer/face_candidates.h"

#include "framework/prefetch.h"
#include "transfer/vertex_distance.h"

#include <algorithm>

namespace {

ObjVec3 PositionOf(const CPositionGrid::Entry& e)
{
    return { e.x, e.y, e.z };
}

} // namespace

void CFaceCandidates::Build(const ObjVec3* positions, int32_t positionCount, const ObjQuad* faces,
    int32_t faceCount, float tolerance)
{
    m_positions = positions;
    m_positionCount = positionCount;
    m_faces = faces;
    m_limit = static_cast<double>(tolerance);
    m_facesOf.Build(faces, faceCount, positionCount);
    {
        CArray<int32_t> used;
        m_facesOf.UsedVertices(used);
        m_grid.Build(positions, used.GetData(), used.GetCount(), tolerance);
    }

    // Most vertices stand alone. Settling that once, in the grid's own order where the
    // neighbour queries stay in memory just read, spares the per-face queries that would
    // each land somewhere random.
    m_alone.RemoveAll();
    if (positionCount > 0)
        m_alone.SetSize(positionCount);
    uint8_t* alone = m_alone.GetData();
    for (int32_t b = 0; b < m_grid.BucketCount(); ++b) {
        const CPositionGrid::Entry* const first = m_grid.BucketBegin(b);
        const CPositionGrid::Entry* const last = m_grid.BucketEnd(b);
        for (const CPositionGrid::Entry* e = first; e != last; ++e) {
            const ObjVec3 p = PositionOf(*e);
            auto near = [&](const CPositionGrid::Entry& other) {
                return other.id != e->id && VertexDistance(p, PositionOf(other)) < m_limit;
            };
            bool crowded = false;
            if (m_grid.InOneCell(p)) {
                for (const CPositionGrid::Entry* o = first; o != last && !crowded; ++o)
                    crowded = near(*o);
            } else {
                m_grid.ForEachNear(p, [&](const CPositionGrid::Entry& other) {
                    crowded = near(other);
                    return !crowded;
                });
            }
            alone[e->id] = crowded ? 0 : 1;
        }
    }
}

void CFaceCandidates::Prefetch(int32_t vertex) const
{
    if (vertex < 0 || vertex >= m_positionCount || m_alone.GetData()[vertex] == 0)
        return;
    for (const int32_t* j = m_facesOf.Begin(vertex); j != m_facesOf.End(vertex); ++j)
        ::Prefetch(m_faces + *j);
}

void CFaceCandidates::Find(int32_t vertex, const int32_t*& first, const int32_t*& last)
{
    if (m_alone.GetData()[vertex] != 0) {
        first = m_facesOf.Begin(vertex);
        last = m_facesOf.End(vertex);
        return;
    }

    const ObjVec3& corner = m_positions[vertex];
    m_near.Clear();
    m_grid.ForEachNear(corner, [&](const CPositionGrid::Entry& e) {
        if (VertexDistance(corner, PositionOf(e)) < m_limit)
            m_near.Push(e.id);
        return true;
    });

    first = last = nullptr;
    if (m_near.Count() == 1) {
        first = m_facesOf.Begin(*m_near.begin());
        last = m_facesOf.End(*m_near.begin());
    } else if (m_near.Count() > 1) {
        // Distinct vertices on one spot: their lists, merged into one increasing list.
        m_candidates.Clear();
        for (const int32_t w : m_near) {
            for (const int32_t* j = m_facesOf.Begin(w); j != m_facesOf.End(w); ++j)
                m_candidates.Push(*j);
        }
        std::sort(m_candidates.begin(), m_candidates.end());
        first = m_candidates.begin();
        last = std::unique(m_candidates.begin(), m_candidates.end());
    }
}
