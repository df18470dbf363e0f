/*
 * Flattens the sculpt, the UV mesh and their match into the arrays the drawing reads. Coordinates
 * are copied first and the input pointed at the copies; the faces then follow in sculpt order,
 * their corners end to end in one list that faceStart cuts up. Clearing each array beforehand lets
 * one input be filled again.
 */
#include "preview/preserve_preview_input.h"

#include <cassert>
#include <limits>

namespace {

// Doubles beyond the float range become infinite, which the drawing leaves out.
float ToFloat(double value)
{
    // Compared as doubles, because casting a value outside the float range is undefined. NaN fails
    // both tests and stays NaN through the cast.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

void BuildPreservePreviewInput(const CPolyMesh& sculpt, const CPolyMesh& uv,
    const CPolyMatch& match, PreviewInput& input, const CArray<FaceSource>* sources)
{
    assert(!sources || sources->GetCount() == sculpt.FaceCount());
    input.ownPositions.RemoveAll();
    input.ownPositions.Reserve(sculpt.m_positions.GetCount());
    const ObjPoint* points = sculpt.m_positions.GetData();
    for (int32_t i = 0, n = sculpt.m_positions.GetCount(); i < n; ++i) {
        input.ownPositions.Add(
            { ToFloat(points[i].x), ToFloat(points[i].y), ToFloat(points[i].z) });
    }
    input.ownUvs.RemoveAll();
    input.ownUvs.Reserve(uv.m_texCoords.GetCount());
    const ObjUV* uvs = uv.m_texCoords.GetData();
    for (int32_t i = 0, n = uv.m_texCoords.GetCount(); i < n; ++i)
        input.ownUvs.Add({ uvs[i].u, uvs[i].v, 0 });
    // Taken only after the last Add, since a growing array may move its storage.
    input.positions = input.ownPositions.GetData();
    input.positionCount = input.ownPositions.GetCount();
    input.uvs = input.ownUvs.GetData();
    input.uvCount = input.ownUvs.GetCount();

    input.faceStart.RemoveAll();
    input.corners.RemoveAll();
    input.matched.RemoveAll();
    const int32_t faceCount = sculpt.FaceCount();
    // Leaves faceStart empty, without even the closing entry.
    if (faceCount == 0)
        return;
    input.faceStart.Reserve(faceCount + 1);
    input.corners.Reserve(sculpt.m_cornerVertices.GetCount());
    input.matched.Reserve(faceCount);
    const int32_t* vertices = sculpt.m_cornerVertices.GetData();
    for (int32_t f = 0; f < faceCount; ++f) {
        // A quad followed by a triangle gives 0, 4 and, from the closing entry, 7.
        input.faceStart.Add(input.corners.GetCount());
        const bool found = match.Matched(f);
        const bool byMesh = found && sources && (*sources)[f] == FaceSource::kMesh;
        input.matched.Add(
            byMesh ? kPreviewMatchedByMesh : (found ? kPreviewMatched : kPreviewUnmatched));
        const int32_t first = sculpt.FirstCorner(f);
        // MatchedTex takes the corner's number within the face, the vertex list its place in the
        // whole mesh.
        for (int32_t k = 0, n = sculpt.CornerCount(f); k < n; ++k)
            input.corners.Add(
                { vertices[first + k], found ? MatchedTex(match, sculpt, uv, f, k) : -1 });
    }
    input.faceStart.Add(input.corners.GetCount());
}
