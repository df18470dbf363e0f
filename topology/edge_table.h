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

class CEdgeTable {
public:
    // Builds the table of `mesh`, which must stay unchanged while the table is used, on the
    // threads of `pool`. Holds two 32-bit numbers per corner; while it is built, two more
    // per edge and one per vertex.
    void Build(const CPolyMesh& mesh, CChunkPool& pool);

    // The corner, in the mesh's corner arrays, whose edge is the other side of corner
    // `corner`'s edge, or kEdgeOpen / kEdgeTangled. The two edges may run either way.
    int32_t Across(int32_t corner) const { return m_across.GetData()[corner]; }
    // The face that owns corner `corner`.
    int32_t FaceOf(int32_t corner) const { return m_cornerFace.GetData()[corner]; }

private:
    CArray<int32_t> m_across;
    CArray<int32_t> m_cornerFace;
};
