#include "transfer/vertex_faces.h"

#include "framework/prefetch.h"

#include <limits>

namespace {

// Faces come in any order, so their vertices' counters and list slots are scattered over
// memory; asking for those of a face this many faces early overlaps the cache misses.
constexpr int32_t kLookAhead = 16;

void PrefetchCounters(const int32_t* start, const ObjQuad& face)
{
    for (int corner = 0; corner < 4; ++corner)
        Prefetch(start + face.Vertex(corner));
}

bool RepeatsEarlierCorner(const ObjQuad& face, int corner)
{
    for (int m = 0; m < corner; ++m) {
        if (face.Vertex(m) == face.Vertex(corner))
            return true;
    }
    return false;
}

} // namespace

void CVertexFaces::Build(const ObjQuad* faces, int32_t faceCount, int32_t vertexCount)
{
    m_start.RemoveAll();
    m_faces.RemoveAll();
    // The offsets are int32 like every array count; a list longer than that could not be
    // held in one array anyway.
    if (static_cast<int64_t>(faceCount) * 4 > std::numeric_limits<int32_t>::max()
        || vertexCount == std::numeric_limits<int32_t>::max())
        AfxThrowMemoryException();

    m_start.SetSize(vertexCount + 1);
    int32_t* start = m_start.GetData();
    int32_t total = 0;
    for (int32_t j = 0; j < faceCount; ++j) {
        if (j + kLookAhead < faceCount)
            PrefetchCounters(start, faces[j + kLookAhead]);
        for (int corner = 0; corner < 4; ++corner) {
            if (!RepeatsEarlierCorner(faces[j], corner)) {
                ++start[faces[j].Vertex(corner)];
                ++total;
            }
        }
    }
    int32_t sum = 0;
    for (int32_t v = 0; v < vertexCount; ++v) {
        const int32_t count = start[v];
        start[v] = sum;
        sum += count;
    }
    if (total == 0)
        return;

    // Faces are placed in increasing order, so every list comes out sorted; each start is
    // advanced to its list's end and shifted back afterwards.
    m_faces.SetSize(total);
    int32_t* placed = m_faces.GetData();
    for (int32_t j = 0; j < faceCount; ++j) {
        if (j + kLookAhead < faceCount)
            PrefetchCounters(start, faces[j + kLookAhead]);
        if (j + kLookAhead / 2 < faceCount) {
            // Half as far ahead those counters are in cache and say where the face goes.
            const ObjQuad& soon = faces[j + kLookAhead / 2];
            for (int corner = 0; corner < 4; ++corner)
                Prefetch(placed + start[soon.Vertex(corner)]);
        }
        for (int corner = 0; corner < 4; ++corner) {
            if (!RepeatsEarlierCorner(faces[j], corner))
                placed[start[faces[j].Vertex(corner)]++] = j;
        }
    }
    for (int32_t v = vertexCount; v > 0; --v)
        start[v] = start[v - 1];
    start[0] = 0;
}

void CVertexFaces::UsedVertices(CArray<int32_t>& out) const
{
    out.RemoveAll();
    const int32_t vertexCount = m_start.GetCount() - 1;
    const int32_t* start = m_start.GetData();
    int32_t used = 0;
    for (int32_t v = 0; v < vertexCount; ++v)
        used += start[v + 1] > start[v] ? 1 : 0;
    if (used == 0)
        return;
    out.SetSize(used);
    int32_t* ids = out.GetData();
    int32_t n = 0;
    for (int32_t v = 0; v < vertexCount; ++v) {
        if (start[v + 1] > start[v])
            ids[n++] = v;
    }
}
