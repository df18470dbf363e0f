#include "topology/edge_table.h"

#include "common/counting_sort.h"

#include <algorithm>

void CEdgeTable::Build(const CPolyMesh& mesh)
{
    const int32_t faces = mesh.FaceCount();
    const int32_t corners = faces > 0 ? mesh.FirstCorner(faces) : 0;
    const int32_t vertexCount = mesh.m_positions.GetCount();
    const int32_t* vertices = mesh.m_cornerVertices.GetData();
    m_cornerFace.SetSizeForOverwrite(corners);
    // The vertex each corner's edge leads to.
    CArray<int32_t> nextVertex;
    nextVertex.SetSizeForOverwrite(corners);
    int32_t* cornerFace = m_cornerFace.GetData();
    int32_t* next = nextVertex.GetData();
    for (int32_t f = 0; f < faces; ++f) {
        const int32_t first = mesh.FirstCorner(f);
        const int32_t last = mesh.FirstCorner(f + 1) - 1;
        for (int32_t c = first; c <= last; ++c) {
            cornerFace[c] = f;
            next[c] = vertices[c == last ? first : c + 1];
        }
    }
    m_across.SetSizeForOverwrite(corners);
    int32_t* across = m_across.GetData();
    const auto low = [&](int32_t c) { return std::min(vertices[c], next[c]); };
    const auto high = [&](int32_t c) { return std::max(vertices[c], next[c]); };
    const auto proper = [&](int32_t c) { return vertices[c] != next[c]; };

    // Sorted by the higher vertex, then (the sort keeps the order within a key) by the
    // lower: edges between the same two vertices end up side by side.
    CArray<int32_t> starts;
    starts.SetSize(vertexCount + 1);
    CArray<int32_t> byHigh;
    const int32_t edges
        = CountByKey(corners, starts.GetData(), vertexCount, [&](int32_t c, auto&& key) {
              if (proper(c))
                  key(high(c));
          });
    byHigh.SetSizeForOverwrite(edges);
    PlaceByKey(
        corners, starts.GetData(), vertexCount, byHigh.GetData(),
        [&](int32_t c, auto&& key) {
            if (proper(c))
                key(high(c));
        },
        [](int32_t c) { return c; });
    std::fill(starts.GetData(), starts.GetData() + vertexCount + 1, 0);
    const int32_t* high1 = byHigh.GetData();
    CountByKey(
        edges, starts.GetData(), vertexCount, [&](int32_t n, auto&& key) { key(low(high1[n])); });
    CArray<int32_t> sorted;
    sorted.SetSizeForOverwrite(edges);
    PlaceByKey(
        edges, starts.GetData(), vertexCount, sorted.GetData(),
        [&](int32_t n, auto&& key) { key(low(high1[n])); }, [&](int32_t n) { return high1[n]; });
    starts.RemoveAll();
    byHigh.RemoveAll();

    for (int32_t c = 0; c < corners; ++c)
        across[c] = kEdgeTangled;
    const int32_t* run = sorted.GetData();
    for (int32_t begin = 0; begin < edges;) {
        int32_t end = begin + 1;
        while (
            end < edges && low(run[end]) == low(run[begin]) && high(run[end]) == high(run[begin]))
            ++end;
        const int32_t a = run[begin];
        if (end - begin == 1) {
            across[a] = kEdgeOpen;
        } else if (end - begin == 2 && cornerFace[a] != cornerFace[run[begin + 1]]) {
            across[a] = run[begin + 1];
            across[run[begin + 1]] = a;
        }
        begin = end;
    }
}
