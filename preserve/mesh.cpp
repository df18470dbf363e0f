/*
 * Tells whether a face has a texture reference on every corner, and returns a mesh to its
 * default-constructed state.
 */
#include "preserve/mesh.h"

bool CPolyMesh::HasTexture(int32_t face) const
{
    // Without references kept, the array has no entries for the loop below to read.
    if (m_cornerTex.IsEmpty())
        return false;
    const int32_t* tex = m_cornerTex.GetData();
    for (int32_t c = FirstCorner(face), end = FirstCorner(face + 1); c < end; ++c) {
        if (tex[c] < 0)
            return false;
    }
    return true;
}

void CPolyMesh::Clear()
{
    m_positions.RemoveAll();
    m_texCoords.RemoveAll();
    m_faceStarts.RemoveAll();
    m_cornerVertices.RemoveAll();
    m_cornerTex.RemoveAll();
    m_texLineRuns.RemoveAll();
    m_normalCount = 0;
    m_firstLineEnd = "\n";
    m_unterminated = false;
    m_fileLength = 0;
    m_fileSum = 0;
    m_partStarts.RemoveAll();
}
