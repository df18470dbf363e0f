#include "preserve/spot_faces.h"

#include "common/counting_sort.h"

#include <algorithm>

bool CSpotFaces::Build(
    const CPolyMesh& uv, int32_t keys, const int32_t* keyOf, const CStageMeter& meter)
{
    m_uv = &uv;
    m_starts.RemoveAll();
    m_faces.RemoveAll();
    const int32_t faceCount = uv.FaceCount();
    const int32_t* corners = uv.m_cornerVertices.GetData();

    // The textured faces by corner count, then in file order: the order they are listed in.
    int32_t largest = 0;
    for (int32_t f = 0; f < faceCount; ++f)
        largest = std::max(largest, uv.CornerCount(f));
    CArray<int32_t> bySize;
    bySize.SetSize(largest + 2);
    const auto sizeOf = [&](int32_t f, auto&& visit) {
        if (uv.HasTexture(f))
            visit(uv.CornerCount(f));
    };
    const int32_t textured
        = CountByKey(faceCount, bySize.GetData(), largest + 1, sizeOf, meter.Span(0.0, 0.2));
    if (textured < 0)
        return false;
    CArray<int32_t> orderOfFaces;
    orderOfFaces.SetSizeForOverwrite(textured);
    const int32_t* order = orderOfFaces.GetData();
    if (!PlaceByKey(
            faceCount, bySize.GetData(), largest + 1, orderOfFaces.GetData(), sizeOf,
            [](int32_t f) { return f; }, meter.Span(0.2, 0.4)))
        return false;
    bySize.RemoveAll();

    // Each call for a face gets a stamp of its own, and a key is visited only where its
    // stamp is not the call's: once per face however many of its corners stand on it,
    // even where the sort asks for a face's keys ahead of its turn as well as at it.
    CArray<uint32_t> stampOfKey;
    stampOfKey.SetSizeForOverwrite(keys);
    uint32_t* stamps = stampOfKey.GetData();
    uint32_t stamp = 0;
    const auto forEachKey = [&](int32_t k, auto&& visit) {
        if (++stamp == 0) {
            std::fill_n(stamps, keys, 0u);
            stamp = 1;
        }
        const int32_t f = order[k];
        for (int32_t c = uv.FirstCorner(f), end = uv.FirstCorner(f + 1); c < end; ++c) {
            const int32_t key = keyOf != nullptr ? keyOf[corners[c]] : corners[c];
            if (key >= 0 && stamps[key] != stamp) {
                stamps[key] = stamp;
                visit(key);
            }
        }
    };
    m_starts.SetSize(keys + 1);
    std::fill_n(stamps, keys, 0u);
    const int32_t listed
        = CountByKey(textured, m_starts.GetData(), keys, forEachKey, meter.Span(0.4, 0.7));
    if (listed < 0)
        return false;
    m_faces.SetSizeForOverwrite(listed);
    std::fill_n(stamps, keys, 0u);
    stamp = 0;
    return PlaceByKey(
        textured, m_starts.GetData(), keys, m_faces.GetData(), forEachKey,
        [order](int32_t k) { return order[k]; }, meter.Span(0.7, 1.0));
}
