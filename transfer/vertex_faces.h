// For every vertex index, the UV-source faces that use it, in increasing face order. Face
// matching looks faces up by the positions of their corners; this turns a coinciding
// vertex into its faces without scanning the face list.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "mesh/obj_mesh.h"

#include <cstdint>

class CVertexFaces {
public:
    // Every vertex index of faces[0 .. faceCount) must lie in [0, vertexCount). A face that
    // repeats a vertex index is listed once under it. `meter` hears how far the build has
    // got, once per chunk of faces; false, with the lists unusable, when it asks to stop.
    bool Build(const ObjQuad* faces, int32_t faceCount, int32_t vertexCount,
        const CStageMeter& meter = {});

    const int32_t* Begin(int32_t vertex) const
    {
        return m_faces.GetData() + m_start.GetData()[vertex];
    }
    const int32_t* End(int32_t vertex) const
    {
        return m_faces.GetData() + m_start.GetData()[vertex + 1];
    }

private:
    CArray<int32_t> m_start; // vertexCount + 1 offsets into m_faces
    CArray<int32_t> m_faces;
};
