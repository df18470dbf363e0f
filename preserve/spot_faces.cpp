#include "preserve/spot_faces.h"

#include <algorithm>

void CSpotFaces::Build(const CPolyMesh& uv, const int32_t* spotOf)
{
    m_uv = &uv;
    const int32_t vertices = uv.m_positions.GetCount();
    const int32_t faceCount = uv.FaceCount();
    const int32_t* corners = uv.m_cornerVertices.GetData();

    // The textured faces by corner count, then in file order: the order they are listed in.
    int32_t largest = 0;
    for (int32_t f = 0; f < faceCount; ++f)
        largest = std::max(largest, uv.CornerCount(f));
    CArray<int32_t> bySize;
    bySize.SetSize(largest + 2);
    int32_t* sizeStarts = bySize.GetData();
    int32_t textured = 0;
    for (int32_t f = 0; f < faceCount; ++f) {
        if (uv.HasTexture(f)) {
            ++sizeStarts[uv.CornerCount(f) + 1];
            ++textured;
        }
    }
    for (int32_t n = 0; n <= largest; ++n)
        sizeStarts[n + 1] += sizeStarts[n];
    CArray<int32_t> orderOfFaces;
    orderOfFaces.SetSizeForOverwrite(textured);
    int32_t* order = orderOfFaces.GetData();
    for (int32_t f = 0; f < faceCount; ++f) {
        if (uv.HasTexture(f))
            order[sizeStarts[uv.CornerCount(f)]++] = f;
    }
    bySize.RemoveAll();

    // The last face counted on each spot, so that a face is listed once on it.
    CArray<int32_t> lastFaceOfSpot;
    lastFaceOfSpot.SetSizeForOverwrite(vertices);
    int32_t* last = lastFaceOfSpot.GetData();
    const auto forEachSpot = [&](int32_t f, auto&& visit) {
        for (int32_t c = uv.FirstCorner(f), end = uv.FirstCorner(f + 1); c < end; ++c) {
            const int32_t spot = spotOf != nullptr ? spotOf[corners[c]] : corners[c];
            if (spot >= 0 && last[spot] != f) {
                last[spot] = f;
                visit(spot);
            }
        }
    };
    m_starts.SetSize(vertices + 1);
    int32_t* starts = m_starts.GetData();
    std::fill_n(last, vertices, -1);
    for (int32_t k = 0; k < textured; ++k)
        forEachSpot(order[k], [&](int32_t spot) { ++starts[spot + 1]; });
    for (int32_t s = 0; s < vertices; ++s)
        starts[s + 1] += starts[s];
    m_faces.SetSizeForOverwrite(starts[vertices]);
    int32_t* faces = m_faces.GetData();
    std::fill_n(last, vertices, -1);
    // starts[s] runs to the end of spot s's list, where spot s + 1's begins.
    for (int32_t k = 0; k < textured; ++k)
        forEachSpot(order[k], [&](int32_t spot) { faces[starts[spot]++] = order[k]; });
    for (int32_t s = vertices; s > 0; --s)
        starts[s] = starts[s - 1];
    starts[0] = 0;
}
