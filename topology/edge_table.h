// Which faces of a mesh share an edge: for every corner (the edge from it to the next
// corner of its face), the corner of the one other face that has an edge between the same
// two vertices. Built by one counting sort of the edges by their lower vertex and marks per
// vertex within each list, so the cost is linear in the corners whatever the mesh's shape
// (poles, fans, one spot).
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"

#include <cstdint>

// Across values of an edge that leads to no face: no other face has it (a border or a hole)...
inline constexpr int32_t kEdgeOpen = -1;
// ...or it cannot be crossed: shared by more than two edges, twice by one face, or from a
// vertex to itself.
inline constexpr int32_t kEdgeTangled = -2;

class CEdgeTable {
public:
    // Builds the table of `mesh`, which must stay unchanged while the table is used.
    void Build(const CPolyMesh& mesh);

    // The corner, in the mesh's corner arrays, whose edge is the other side of corner
    // `corner`'s edge, or kEdgeOpen / kEdgeTangled. The two edges may run either way.
    int32_t Across(int32_t corner) const { return m_across.GetData()[corner]; }
    // The face that owns corner `corner`.
    int32_t FaceOf(int32_t corner) const { return m_cornerFace.GetData()[corner]; }

private:
    CArray<int32_t> m_across;
    CArray<int32_t> m_cornerFace;
};
