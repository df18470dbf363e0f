#include "transfer/vertex_faces.h"

#include "common/counting_sort.h"

#include <limits>

namespace {

bool RepeatsEarlierCorner(const ObjQuad& face, int corner)
{
    for (int m = 0; m < corner; ++m) {
        if (face.Vertex(m) == face.Vertex(corner))
            return true;
    }
    return false;
}

} // namespace

bool CVertexFaces::Build(
    const ObjQuad* faces, int32_t faceCount, int32_t vertexCount, const CStageMeter& meter)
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
    auto verticesOf = [faces](int32_t j, auto&& visit) {
        for (int corner = 0; corner < 4; ++corner) {
            if (!RepeatsEarlierCorner(faces[j], corner))
                visit(faces[j].Vertex(corner));
        }
    };
    const int32_t total
        = CountByKey(faceCount, start, vertexCount, verticesOf, meter.Span(0.0, 0.4));
    if (total <= 0)
        return total == 0;
    m_faces.SetSizeForOverwrite(total);
    return PlaceByKey(
        faceCount, start, vertexCount, m_faces.GetData(), verticesOf, [](int32_t j) { return j; },
        meter.Span(0.4, 1.0));
}
