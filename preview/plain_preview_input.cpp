/*
 * Flattens quad faces into the packed corner lists the picture is drawn from. Positions and
 * texture coordinates stay in the two meshes and are only pointed to, so neither list may be
 * resized while the input is in use. A single pass then looks up each sculpt face's partner, takes
 * over its UV indices and appends the corners that remain.
 */
#include "preview/plain_preview_input.h"

#include "framework/prefetch.h"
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
    // The loop below reads one partner per sculpt face, so a shorter list would be read past its
    // end.
    if (partners.GetCount() != faceCount)
        AfxThrowInvalidArgException();
    // Emptied before the early return, so that an input used earlier reports no faces for an empty
    // sculpt.
    input.faceStart.RemoveAll();
    input.corners.RemoveAll();
    input.matched.RemoveAll();
    if (faceCount == 0)
        return;
    // Sized for four corners a face and cut to what was used at the end.
    if (faceCount > INT32_MAX / 4)
        AfxThrowMemoryException();
    input.faceStart.SetSize(faceCount + 1);
    input.corners.SetSize(faceCount * 4);
    input.matched.SetSize(faceCount);

    const ObjQuad* faces = sculpt.m_faces.GetData();
    const ObjQuad* uvFaces = uvSource.m_faces.GetData();
    const int32_t uvFaceCount = uvSource.m_faces.GetCount();
    const int32_t* partner = partners.GetData();
    int32_t* start = input.faceStart.GetData();
    PreviewCorner* corners = input.corners.GetData();
    uint8_t* matched = input.matched.GetData();
    // UV-source faces come in another order; ask for them a few faces ahead.
    int32_t used = 0;
    for (int32_t i = 0; i < faceCount; ++i) {
        if (i + kLookAhead < faceCount && partner[i + kLookAhead] >= 0
            && partner[i + kLookAhead] < uvFaceCount)
            Prefetch(uvFaces + partner[i + kLookAhead]);
        start[i] = used;
        const bool found = partner[i] >= 0 && partner[i] < uvFaceCount;
        matched[i] = found ? 1 : 0;
        ObjQuad face = faces[i];
        if (found)
            CopyCornerUVs(face, faces[i], uvFaces[partner[i]]);
        for (int k = 0; k < 4; ++k) {
            // The merged file leaves such a corner out (a triangle's fourth).
            if (face.Vertex(k) == -1 && face.Tex(k) == -1)
                continue;
            corners[used++] = { face.Vertex(k), found ? face.Tex(k) : -1 };
        }
    }
    // Closes the last face's range: a quad followed by a triangle gives starts 0, 4 and 7, and the
    // corners are cut from 8 to 7.
    start[faceCount] = used;
    input.corners.SetSize(used);
}
