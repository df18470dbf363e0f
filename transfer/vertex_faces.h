// For every vertex index, the UV-source faces that use it, in increasing face order. Face
// matching looks faces up by the positions of their corners; this turns a coinciding
// vertex into its faces without scanning the face list. Listed by the spot a vertex stands
// on instead, it does so for all the vertices of that spot at once.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "framework/chunk_pool.h"
#include "mesh/obj_mesh.h"

#include <cstdint>

class CVertexFaces {
public:
    // Every vertex index of faces[0 .. faceCount) must lie in [0, vertexCount). Each face
    // is listed under keyOf[v] for its corner vertices v (under v itself when keyOf is
    // null), once under a key however many of its corners have it. Keys lie in
    // [0, vertexCount). `meter` hears how far the build has got, once per chunk of faces;
    // when it asks to stop, returns false with nothing listed. With `pool` (may be null),
    // its fresh offsets are cleared on the pool's threads.
    bool Build(const ObjQuad* faces, int32_t faceCount, int32_t vertexCount,
        const int32_t* keyOf = nullptr, const CStageMeter& meter = {}, CChunkPool* pool = nullptr);

    int32_t Count(int32_t key) const { return m_start.GetData()[key + 1] - m_start.GetData()[key]; }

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
