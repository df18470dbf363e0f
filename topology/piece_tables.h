// What the search for corresponding pieces reads of one mesh: which faces share an edge
// (edge_table.h), how many corners stand on each vertex, and the connected pieces: faces
// joined by edges that can be crossed, each piece's faces listed breadth first from its
// first face in file order. Keys say how a face sits among its neighbours, and a piece's
// key what faces it is made of; both are the same for two meshes that differ only in
// their vertex and face numbers, where they stand and how each face's corners are turned,
// so a face or piece of one file is looked for only among those of the other with its
// key. Vertices are told apart by their numbers, as the edge table does: a file that
// cuts its mesh at a seam with copies of the seam's vertices has its pieces cut there.
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"
#include "topology/edge_table.h"

#include <cstdint>

class CPieceTables {
public:
    // Builds the tables of `mesh`, which must stay unchanged while they are used. Linear
    // in its corners, save the sort of each face's few neighbour counts.
    void Build(const CPolyMesh& mesh);

    const CEdgeTable& Edges() const { return m_edges; }
    // How many corners of the mesh stand on vertex `vertex`.
    int32_t Valence(int32_t vertex) const { return m_valences.GetData()[vertex]; }
    // The same for faces that sit alike: corner count, the corner counts of the faces
    // across its edges (open and tangled edges apart) and how many corners stand on each of
    // its vertices, each as a set, so that neither the turn of the face nor its direction
    // changes it.
    uint64_t FaceKey(int32_t face) const { return m_faceKeys.GetData()[face]; }
    int32_t PieceCount() const { return m_pieceStarts.GetCount() - 1; }
    // The faces of piece p, breadth first from its first face in file order.
    const int32_t* PieceFaces(int32_t p) const
    {
        return m_pieceFaces.GetData() + m_pieceStarts.GetData()[p];
    }
    int32_t PieceSize(int32_t p) const
    {
        return m_pieceStarts.GetData()[p + 1] - m_pieceStarts.GetData()[p];
    }
    // From the piece's face count and its faces' keys, whatever their order.
    uint64_t PieceKey(int32_t p) const { return m_pieceKeys.GetData()[p]; }

private:
    // The key of one face, from the tables above it.
    uint64_t ComputeFaceKey(const CPolyMesh& mesh, int32_t face) const;

    CEdgeTable m_edges;
    CArray<uint64_t> m_faceKeys;
    // Corners on each vertex.
    CArray<int32_t> m_valences;
    CArray<int32_t> m_pieceStarts;
    CArray<int32_t> m_pieceFaces;
    CArray<uint64_t> m_pieceKeys;
};

// Both files' tables, built once on first use and shared by the steps that need them.
class CMeshPieces {
public:
    CMeshPieces(const CPolyMesh& sculpt, const CPolyMesh& uv)
        : m_sculpt(sculpt)
        , m_uv(uv)
    {
    }
    // Builds both on first call (each file's on a core of its own).
    void Build();
    const CPieceTables& Sculpt() const { return m_sculptTables; }
    const CPieceTables& Uv() const { return m_uvTables; }

private:
    const CPolyMesh& m_sculpt;
    const CPolyMesh& m_uv;
    bool m_built = false;
    CPieceTables m_sculptTables;
    CPieceTables m_uvTables;
};

// A 64-bit mix of `x` (the finaliser of splitmix64).
inline uint64_t MixKey(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}
