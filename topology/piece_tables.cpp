/*
 * Turns a mesh's connectivity into keys that ignore positions, face order and the corner a face
 * starts at, so that faces and whole pieces of two files can be compared by number. Build fills
 * the edge table and the vertex valences first, since each face key reads both, then floods across
 * shared edges to group faces into pieces, whose keys are made from the face keys. CMeshPieces
 * runs this once for both meshes, side by side.
 */
#include "topology/piece_tables.h"

#include "framework/side_task.h"

#include <algorithm>

namespace {

// A face's neighbours and valences are gathered on the stack up to this many corners;
// longer faces go through an array of their own.
constexpr int32_t kShortFace = 16;

// Sorts `values` in place and chains them into `salt`, so the same numbers in any order give the
// same result, with repeats still counting.
uint64_t SortedSum(int32_t* values, int32_t n, uint64_t salt)
{
    // Faces have few corners: an insertion sort, which the keys of every face of a file
    // felt against std::sort.
    if (n <= kShortFace) {
        for (int32_t i = 1; i < n; ++i) {
            const int32_t x = values[i];
            int32_t j = i;
            for (; j > 0 && values[j - 1] > x; --j)
                values[j] = values[j - 1];
            values[j] = x;
        }
    } else {
        std::sort(values, values + n);
    }
    uint64_t h = salt;
    for (int32_t i = 0; i < n; ++i)
        h = MixKey(h + static_cast<uint64_t>(static_cast<uint32_t>(values[i])) + 1);
    return h;
}

} // namespace

void CPieceTables::Build(const CPolyMesh& mesh)
{
    m_edges.Build(mesh);
    const int32_t faces = mesh.FaceCount();
    const int32_t vertexCount = mesh.m_positions.GetCount();
    const int32_t corners = mesh.m_cornerVertices.GetCount();
    const int32_t* vertices = mesh.m_cornerVertices.GetData();
    m_valences.SetSize(vertexCount);
    int32_t* valence = m_valences.GetData();
    // Counts the corners on each vertex, which relies on SetSize having zeroed the array.
    for (int32_t c = 0; c < corners; ++c)
        ++valence[vertices[c]];

    m_faceKeys.SetSizeForOverwrite(faces);
    for (int32_t f = 0; f < faces; ++f)
        m_faceKeys.GetData()[f] = ComputeFaceKey(mesh, f);

    // Pieces breadth first; `seen` marks faces already listed.
    CArray<uint8_t> seenFaces;
    seenFaces.SetSize(faces);
    uint8_t* seen = seenFaces.GetData();
    m_pieceFaces.SetSizeForOverwrite(faces);
    int32_t* listed = m_pieceFaces.GetData();
    m_pieceStarts.RemoveAll();
    m_pieceKeys.RemoveAll();
    int32_t count = 0;
    for (int32_t f = 0; f < faces; ++f) {
        if (seen[f] != 0)
            continue;
        const int32_t start = count;
        m_pieceStarts.AddDoubling(start);
        seen[f] = 1;
        listed[count++] = f;
        uint64_t key = 0;
        // The piece's stretch of the list is also its queue: `count` grows while the loop runs,
        // which ends once no listed face has an unseen neighbour.
        for (int32_t n = start; n < count; ++n) {
            const int32_t g = listed[n];
            // A wrapping sum, so the order in which the flood meets the faces does not matter.
            key += MixKey(FaceKey(g));
            for (int32_t c = mesh.FirstCorner(g); c < mesh.FirstCorner(g + 1); ++c) {
                const int32_t across = m_edges.Across(c);
                if (across < 0)
                    continue;
                const int32_t h = m_edges.FaceOf(across);
                if (seen[h] == 0) {
                    // Marked when listed, not when visited, so a face reached from two neighbours
                    // is listed once and the list never outgrows `faces`.
                    seen[h] = 1;
                    listed[count++] = h;
                }
            }
        }
        m_pieceKeys.AddDoubling(MixKey(key ^ MixKey(static_cast<uint64_t>(count - start))));
    }
    // A closing entry, so piece p spans starts p to p + 1: pieces of 3 and 2 faces give 0, 3, 5.
    m_pieceStarts.AddDoubling(count);
}

uint64_t CPieceTables::ComputeFaceKey(const CPolyMesh& mesh, int32_t face) const
{
    const int32_t first = mesh.FirstCorner(face);
    const int32_t n = mesh.CornerCount(face);
    int32_t shortAcross[kShortFace];
    int32_t shortValences[kShortFace];
    CArray<int32_t> longAcross;
    CArray<int32_t> longValences;
    int32_t* across = shortAcross;
    int32_t* valences = shortValences;
    if (n > kShortFace) {
        longAcross.SetSizeForOverwrite(n);
        longValences.SetSizeForOverwrite(n);
        across = longAcross.GetData();
        valences = longValences.GetData();
    }
    const int32_t* vertices = mesh.m_cornerVertices.GetData();
    for (int32_t c = 0; c < n; ++c) {
        const int32_t a = m_edges.Across(first + c);
        // Open and tangled edges as -1 and -2, below every corner count.
        across[c] = a < 0 ? a : mesh.CornerCount(m_edges.FaceOf(a));
        valences[c] = m_valences.GetData()[vertices[first + c]];
    }
    // The first hash salts the second, which keeps neighbour corner counts and valences from being
    // interchangeable.
    const uint64_t h = SortedSum(across, n, MixKey(static_cast<uint64_t>(n)));
    return SortedSum(valences, n, h);
}

void CMeshPieces::Build()
{
    if (m_built)
        return;
    {
        CSideTask uvTables([&] { m_uvTables.Build(m_uv); });
        m_sculptTables.Build(m_sculpt);
        uvTables.Join();
        uvTables.Rethrow();
    }
    // Set last, so a build that throws is not taken for a finished one.
    m_built = true;
}
