// Which faces of a mesh share an edge: for every corner (the edge from it to the next
// corner of its face), the corner of the one other face that has an edge between the same
// two vertices. Built by one counting sort of the edges by their lower vertex, then each
// vertex's list on its own: short lists compared pair by pair, long ones (poles, fans)
// through marks kept per vertex, so the cost is linear in the corners whatever the mesh's
// shape. The passes run on every core of a pool; a list's order never decides anything
// (an edge is open, crossed to its one partner, or tangled), so the table is the same for
// every thread count.
#pragma once

#include "framework/array.h"
#include "framework/chunk_pool.h"
#include "preserve/mesh.h"

#include <cstdint>

// Across values of an edge that leads to no face: no other face has it (a border or a hole)...
inline constexpr int32_t kEdgeOpen = -1;
// ...or it cannot be crossed: shared by more than two edges, twice by one face, or from a
// vertex to itself.
inline constexpr int32_t kEdgeTangled = -2;

// One side of an edge: the corner whose edge it is, in the mesh's corner arrays, and the
// face that owns it; or, where no face is across, corner kEdgeOpen / kEdgeTangled and face -1.
struct EdgeEnd {
    int32_t corner;
    int32_t face;
};

class CEdgeTable {
public:
    // Builds the table of `mesh`, which must stay unchanged while the table is used (it
    // reads the mesh's face starts), on the threads of `pool`, or on as many as
    // framework/thread_count.h gives. Holds one 32-bit number per corner (the face across
    // and the corner's place in it), and a list of the corners across that do not fit in
    // one: those of faces of more than 15 corners beyond the 15th, or of faces numbered
    // from 2^27 on; and the face of every 16th corner. While it is built, two more per
    // corner and one per vertex.
    void Build(const CPolyMesh& mesh, CChunkPool& pool);
    void Build(const CPolyMesh& mesh);

    // The other side of corner `corner`'s edge. The two edges may run either way.
    EdgeEnd AcrossEnd(int32_t corner) const
    {
        const int32_t packed = m_across.GetData()[corner];
        if (packed >= 0) {
            const int32_t face = packed >> kPlaceBits;
            return { m_faceStarts[face] + (packed & kPlaceMask), face };
        }
        if (packed == kFar)
            return FarEnd(corner);
        return { packed, -1 };
    }
    // The corner across, or kEdgeOpen / kEdgeTangled.
    int32_t Across(int32_t corner) const { return AcrossEnd(corner).corner; }
    // The face that owns corner `corner`: from the face of the first corner of its block of
    // 16, on along the face starts (a few faces at most, each of three corners or more).
    int32_t FaceOf(int32_t corner) const
    {
        int32_t face = m_blockFace.GetData()[corner >> kBlockBits];
        while (m_faceStarts[face + 1] <= corner)
            ++face;
        return face;
    }

private:
    // A packed side: the face above kPlaceBits bits of the corner's place in it.
    static constexpr int kPlaceBits = 4;
    static constexpr int32_t kPlaceMask = (1 << kPlaceBits) - 1;
    static constexpr int32_t kFar = -3;
    static constexpr int kBlockBits = 4;
    struct FarSide {
        int32_t corner;
        EdgeEnd across;
    };
    EdgeEnd FarEnd(int32_t corner) const;

    const int32_t* m_faceStarts = nullptr;
    CArray<int32_t> m_across;
    // The sides packed as kFar, by corner.
    CArray<FarSide> m_far;
    // The face of every 16th corner.
    CArray<int32_t> m_blockFace;
};
