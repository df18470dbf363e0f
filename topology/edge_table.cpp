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

    // Edges listed under their lower vertex by a counting sort; within each list, those
    // that share the higher vertex too are found through marks kept per vertex, stamped with
    // the list's vertex so they need no clearing.
    CArray<int32_t> starts;
    starts.SetSize(vertexCount + 1);
    const auto byLow = [&](int32_t c, auto&& key) {
        if (proper(c))
            key(low(c));
    };
    const int32_t edges = CountByKey(corners, starts.GetData(), vertexCount, byLow);
    CArray<int32_t> sorted;
    sorted.SetSizeForOverwrite(edges);
    PlaceByKey(corners, starts.GetData(), vertexCount, sorted.GetData(), byLow,
        [](int32_t c) { return c; });

    for (int32_t c = 0; c < corners; ++c)
        across[c] = kEdgeTangled;
    CArray<int32_t> stamps;
    stamps.SetSizeForOverwrite(vertexCount);
    std::fill(stamps.GetData(), stamps.GetData() + vertexCount, -1);
    CArray<int32_t> firsts;
    firsts.SetSizeForOverwrite(vertexCount);
    CArray<int32_t> counts;
    counts.SetSizeForOverwrite(vertexCount);
    int32_t* stamp = stamps.GetData();
    int32_t* first = firsts.GetData();
    int32_t* count = counts.GetData();
    const int32_t* list = sorted.GetData();
    const int32_t* start = starts.GetData();
    for (int32_t v = 0; v < vertexCount; ++v) {
        for (int32_t n = start[v]; n < start[v + 1]; ++n) {
            const int32_t h = high(list[n]);
            if (stamp[h] != v) {
                stamp[h] = v;
                first[h] = list[n];
                count[h] = 1;
            } else {
                ++count[h];
            }
        }
        for (int32_t n = start[v]; n < start[v + 1]; ++n) {
            const int32_t c = list[n];
            const int32_t h = high(c);
            if (count[h] == 1) {
                across[c] = kEdgeOpen;
            } else if (count[h] == 2 && first[h] != c && cornerFace[first[h]] != cornerFace[c]) {
                across[c] = first[h];
                across[first[h]] = c;
            }
        }
    }
}
