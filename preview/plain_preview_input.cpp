#include "preview/plain_preview_input.h"

#include "transfer/uv_merge.h"

#include <cstdint>

void BuildPlainPreviewInput(const CObjMesh& sculpt, const CObjMesh& uvSource,
    const CArray<int32_t>& partners, PreviewInput& input)
{
    input.positions = sculpt.m_vertices.GetData();
    input.positionCount = sculpt.m_vertices.GetCount();
    input.uvs = uvSource.m_texCoords.GetData();
    input.uvCount = uvSource.m_texCoords.GetCount();

    const int32_t faceCount = sculpt.m_faces.GetCount();
    if (partners.GetCount() != faceCount)
        AfxThrowInvalidArgException();
    input.faceStart.RemoveAll();
    input.corners.RemoveAll();
    input.matched.RemoveAll();
    if (faceCount == 0)
        return;
    // Reserved at their final size and appended to: a zero fill first would be one more
    // pass over fresh memory.
    if (faceCount > INT32_MAX / 4)
        AfxThrowMemoryException();
    input.faceStart.Reserve(faceCount + 1);
    input.corners.Reserve(faceCount * 4);
    input.matched.Reserve(faceCount);

    const ObjQuad* faces = sculpt.m_faces.GetData();
    const ObjQuad* uvFaces = uvSource.m_faces.GetData();
    const int32_t uvFaceCount = uvSource.m_faces.GetCount();
    const int32_t* partner = partners.GetData();
    for (int32_t i = 0; i < faceCount; ++i) {
        input.faceStart.Add(input.corners.GetCount());
        const bool found = partner[i] >= 0 && partner[i] < uvFaceCount;
        input.matched.Add(found ? 1 : 0);
        ObjQuad face = faces[i];
        if (found)
            CopyCornerUVs(face, faces[i], uvFaces[partner[i]]);
        for (int k = 0; k < 4; ++k) {
            // The merged file leaves such a corner out (a triangle's fourth).
            if (face.Vertex(k) == -1 && face.Tex(k) == -1)
                continue;
            input.corners.Add({ face.Vertex(k), found ? face.Tex(k) : -1 });
        }
    }
    input.faceStart.Add(input.corners.GetCount());
}
