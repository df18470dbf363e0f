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

bool CFaceCandidates::Build(const ObjVec3* positions, int32_t positionCount, const ObjQuad* faces,
    int32_t faceCount, float tolerance, const CStageMeter& meter)
{
    m_positions = positions;
    m_positionCount = positionCount;
    m_faces = faces;
    m_limit = static_cast<double>(tolerance);
    if (!m_facesOf.Build(faces, faceCount, positionCount, meter.Span(0.0, 0.45)))
        return false;
    // Most vertices stand alone: settled once for all of them, their own face list is the
    // whole answer, and only the others need the grid.
    m_alone.RemoveAll();
    if (positionCount > 0)
        m_alone.SetSizeForOverwrite(positionCount);
    return m_grid.BuildOverCrowded(
        positions, positionCount, tolerance, m_alone.GetData(), meter.Span(0.45, 1.0));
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
