#include "transfer/uv_merge.h"

#include <cmath>

double VertexDistance(const ObjVec3& p, const ObjVec3& q)
{
    const double dx = static_cast<double>(p.x) - static_cast<double>(q.x);
    const double dy = static_cast<double>(p.y) - static_cast<double>(q.y);
    const double dz = static_cast<double>(p.z) - static_cast<double>(q.z);
    return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

bool FacesCoincide(const ObjQuad& a, const ObjQuad& b, const CArray<ObjVec3>& positions,
                   float tolerance)
{
    const double limit = static_cast<double>(tolerance);
    for (int k = 0; k < 4; ++k) {
        bool found = false;
        // All four look-ups happen before the decision, so an out-of-range corner of b
        // raises even when an earlier corner was already close enough.
        for (int m = 0; m < 4; ++m) {
            const ObjVec3& p = positions[a.Vertex(k)];
            const ObjVec3& q = positions[b.Vertex(m)];
            if (VertexDistance(p, q) < limit)
                found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

void CopyCornerUVs(ObjQuad& out, const ObjQuad& a, const ObjQuad& b)
{
    for (int k = 0; k < 4; ++k) {
        const int32_t v = a.Vertex(k);
        for (int m = 0; m < 4; ++m) {
            if (b.Vertex(m) == v) {
                out.Vertex(k) = v;
                out.Tex(k) = b.Tex(m);
                break;
            }
        }
    }
}

int32_t MergeUVs(const CObjMesh& sculpt, const CObjMesh& uvSource, CObjMesh& merged,
                 float tolerance)
{
    for (int32_t i = 0; i < sculpt.m_faces.GetCount(); ++i)
        merged.m_faces.Add(sculpt.m_faces[i]);
    for (int32_t i = 0; i < sculpt.m_vertices.GetCount(); ++i)
        merged.m_vertices.Add(sculpt.m_vertices[i]);
    for (int32_t i = 0; i < uvSource.m_texCoords.GetCount(); ++i)
        merged.m_texCoords.Add(uvSource.m_texCoords[i]);

    int32_t matched = 0;
    for (int32_t i = 0; i < sculpt.m_faces.GetCount(); ++i) {
        for (int32_t j = 0; j < uvSource.m_faces.GetCount(); ++j) {
            if (FacesCoincide(sculpt.m_faces[i], uvSource.m_faces[j], merged.m_vertices,
                              tolerance)) {
                CopyCornerUVs(merged.m_faces[i], sculpt.m_faces[i], uvSource.m_faces[j]);
                ++matched;
                break;
            }
        }
    }
    return matched;
}
