/*
 * Copies the sculpt's faces and vertices and the UV source's texture coordinates into merged, then
 * gives each face the corner UVs of the first coinciding source face.
 */
#include "oracle/oracle.h"

#include "transfer/uv_merge.h"

int32_t MergeUVsLiteral(
    const CObjMesh& sculpt, const CObjMesh& uvSource, CObjMesh& merged, float tolerance)
{
    // Add appends, so merged must arrive empty: merged.m_faces[i] below has to be the copy of
    // sculpt.m_faces[i].
    for (int32_t i = 0; i < sculpt.m_faces.GetCount(); ++i)
        merged.m_faces.Add(sculpt.m_faces[i]);
    for (int32_t i = 0; i < sculpt.m_vertices.GetCount(); ++i)
        merged.m_vertices.Add(sculpt.m_vertices[i]);
    for (int32_t i = 0; i < uvSource.m_texCoords.GetCount(); ++i)
        merged.m_texCoords.Add(uvSource.m_texCoords[i]);

    int32_t matched = 0;
    for (int32_t i = 0; i < sculpt.m_faces.GetCount(); ++i) {
        for (int32_t j = 0; j < uvSource.m_faces.GetCount(); ++j) {
            // Both faces are tested against merged.m_vertices, so the vertex copy must come before
            // this loop.
            if (FacesCoincide(
                    sculpt.m_faces[i], uvSource.m_faces[j], merged.m_vertices, tolerance)) {
                CopyCornerUVs(merged.m_faces[i], sculpt.m_faces[i], uvSource.m_faces[j]);
                ++matched;
                break;
            }
        }
    }
    return matched;
}
