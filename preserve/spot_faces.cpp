#include "preserve/spot_faces.h"

#include <algorithm>

void CSpotFaces::Build(const CPolyMesh& uv, int32_t keys, const int32_t* keyOf)
{
    m_uv = &uv;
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

    // The last face counted under each key, so that a face is listed once under it.
    CArray<int32_t> lastFaceOfKey;
    lastFaceOfKey.SetSizeForOverwrite(keys);
    int32_t* last = lastFaceOfKey.GetData();
    const auto forEachKey = [&](int32_t f, auto&& visit) {
        for (int32_t c = uv.FirstCorner(f), end = uv.FirstCorner(f + 1); c < end; ++c) {
            const int32_t key = keyOf != nullptr ? keyOf[corners[c]] : corners[c];
            if (key >= 0 && last[key] != f) {
                last[key] = f;
                visit(key);
            }
        }
    };
    m_starts.SetSize(keys + 1);
    int32_t* starts = m_starts.GetData();
    std::fill_n(last, keys, -1);
    for (int32_t k = 0; k < textured; ++k)
        forEachKey(order[k], [&](int32_t key) { ++starts[key + 1]; });
    for (int32_t key = 0; key < keys; ++key)
        starts[key + 1] += starts[key];
    m_faces.SetSizeForOverwrite(starts[keys]);
    int32_t* faces = m_faces.GetData();
    std::fill_n(last, keys, -1);
    // starts[key] runs to the end of its list, where the next key's begins.
    for (int32_t k = 0; k < textured; ++k)
        forEachKey(order[k], [&](int32_t key) { faces[starts[key]++] = order[k]; });
    for (int32_t key = keys; key > 0; --key)
        starts[key] = starts[key - 1];
    starts[0] = 0;
}
