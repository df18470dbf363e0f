// For a sculpt face's first corner, the UV-source faces that could coincide with the face:
// those with a corner closer than the tolerance to it, in increasing face order. Every
// other UV-source face fails the coincidence test at that first corner.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "mesh/obj_mesh.h"
#include "transfer/position_grid.h"
#include "transfer/vertex_faces.h"

#include <cstdint>

class CFaceCandidates {
public:
    // Every vertex index of faces[0 .. faceCount) must lie in [0, positionCount). The
    // positions must outlive this object. Tells `meter` how far the build has got, once
    // per chunk; false, with the index unusable, when it asks to stop.
    bool Build(const ObjVec3* positions, int32_t positionCount, const ObjQuad* faces,
        int32_t faceCount, float tolerance, const CStageMeter& meter = {});

    // The candidates for a first corner on vertex `vertex` (in range), as [first, last);
    // valid until the next call.
    void Find(int32_t vertex, const int32_t*& first, const int32_t*& last);

    // A hint that Find(vertex) comes soon: starts loading the faces it will name. Only
    // for a vertex that stands alone, the common case; any int32 is accepted.
    void Prefetch(int32_t vertex) const;

private:
    // Scratch list of int32 that keeps its storage between uses.
    class CScratch {
    public:
        void Clear() { m_count = 0; }
        void Push(int32_t value)
        {
            if (m_count == m_items.GetCount())
                m_items.SetSize(m_count < 8 ? 8 : 2 * m_count);
            m_items.GetData()[m_count++] = value;
        }
        int32_t Count() const { return m_count; }
        int32_t* begin() { return m_items.GetData(); }
        int32_t* end() { return m_items.GetData() + m_count; }

    private:
        CArray<int32_t> m_items;
        int32_t m_count = 0;
    };

    const ObjVec3* m_positions = nullptr;
    int32_t m_positionCount = 0;
    const ObjQuad* m_faces = nullptr;
    double m_limit = 0.0;
    CVertexFaces m_facesOf;
    CPositionGrid m_grid;
    // 1 where no other vertex coincides with the vertex: its own face list is then the
    // whole answer, with no grid query. The grid holds only the vertices that are not.
    CArray<uint8_t> m_alone;
    CScratch m_near;
    CScratch m_candidates;
};
