#include "topology/edge_table.h"

#include "topology/spread_work.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Lists up to this long are compared pair by pair (a vertex of an ordinary mesh lists two
// to four edges); longer ones go through the marks, one after another.
constexpr int32_t kShortList = 24;
constexpr int32_t kLeastItems = 1 << 14;
constexpr int32_t kMostChunks = 1 << 10;

// An edge in its lower vertex's list: the corner it starts from and its higher vertex.
struct ListedEdge {
    int32_t corner;
    int32_t high;
};

int32_t AtomicAdd(int32_t& counter, int32_t amount)
{
    return std::atomic_ref<int32_t>(counter).fetch_add(amount, std::memory_order_relaxed);
}

} // namespace

void CEdgeTable::Build(const CPolyMesh& mesh, CChunkPool& pool)
{
    const int32_t faces = mesh.FaceCount();
    const int32_t corners = faces > 0 ? mesh.FirstCorner(faces) : 0;
    const int32_t vertexCount = mesh.m_positions.GetCount();
    const int32_t* vertices = mesh.m_cornerVertices.GetData();
    const int32_t* faceStarts = mesh.m_faceStarts.GetData();
    m_cornerFace.SetSizeForOverwrite(corners);
    m_across.SetSizeForOverwrite(corners);
    int32_t* cornerFace = m_cornerFace.GetData();
    int32_t* across = m_across.GetData();
    // Each corner's edge runs to the next corner of its face.
    const auto forEachEdge = [&](int32_t begin, int32_t end, auto&& edge) {
        for (int32_t f = begin; f < end; ++f) {
            const int32_t first = faceStarts[f];
            const int32_t last = faceStarts[f + 1] - 1;
            for (int32_t c = first; c <= last; ++c)
                edge(f, c, vertices[c], vertices[c == last ? first : c + 1]);
        }
    };

    // Edges listed under their lower vertex; a list's order depends on the threads.
    CArray<int32_t> startArray;
    startArray.SetSize(vertexCount + 1);
    int32_t* start = startArray.GetData();
    SpreadWork(pool, faces, kLeastItems, kMostChunks, [&](int32_t, int32_t begin, int32_t end) {
        forEachEdge(begin, end, [&](int32_t f, int32_t c, int32_t v, int32_t w) {
            cornerFace[c] = f;
            across[c] = kEdgeTangled;
            if (v != w)
                AtomicAdd(start[std::min(v, w)], 1);
        });
    });
    int32_t edges = 0;
    for (int32_t v = 0; v < vertexCount; ++v) {
        const int32_t count = start[v];
        start[v] = edges;
        edges += count;
    }
    start[vertexCount] = edges;
    CArray<ListedEdge> listArray;
    listArray.SetSizeForOverwrite(edges);
    ListedEdge* list = listArray.GetData();
    SpreadWork(pool, faces, kLeastItems, kMostChunks, [&](int32_t, int32_t begin, int32_t end) {
        forEachEdge(begin, end, [&](int32_t, int32_t c, int32_t v, int32_t w) {
            if (v != w)
                list[AtomicAdd(start[std::min(v, w)], 1)] = { c, std::max(v, w) };
        });
    });
    // Each start now stands where the next list begins.
    for (int32_t v = vertexCount; v > 0; --v)
        start[v] = start[v - 1];
    start[0] = 0;

    // What an edge is, from how many edges of its list share its higher vertex: open when
    // none other, crossed when one other of another face, else tangled.
    const auto settle = [&](int32_t corner, int32_t sharing, int32_t other) {
        if (sharing == 1)
            across[corner] = kEdgeOpen;
        else if (sharing == 2 && cornerFace[other] != cornerFace[corner])
            across[corner] = other;
    };
    std::mutex longLock;
    CArray<int32_t> longLists;
    SpreadWork(
        pool, vertexCount, kLeastItems, kMostChunks, [&](int32_t, int32_t begin, int32_t end) {
            for (int32_t v = begin; v < end; ++v) {
                const int32_t from = start[v];
                const int32_t to = start[v + 1];
                if (to - from > kShortList) {
                    const std::lock_guard<std::mutex> guard(longLock);
                    longLists.AddDoubling(v);
                    continue;
                }
                for (int32_t n = from; n < to; ++n) {
                    int32_t sharing = 0;
                    int32_t other = -1;
                    for (int32_t m = from; m < to; ++m) {
                        if (list[m].high == list[n].high) {
                            ++sharing;
                            if (m != n)
                                other = list[m].corner;
                        }
                    }
                    settle(list[n].corner, sharing, other);
                }
            }
        });
    if (longLists.IsEmpty())
        return;
    // Marks per higher vertex, stamped with the list's vertex so they need no clearing.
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
    for (int32_t n = 0; n < longLists.GetCount(); ++n) {
        const int32_t v = longLists[n];
        for (int32_t e = start[v]; e < start[v + 1]; ++e) {
            const int32_t h = list[e].high;
            if (stamp[h] != v) {
                stamp[h] = v;
                first[h] = list[e].corner;
                count[h] = 1;
            } else {
                ++count[h];
            }
        }
        // A pair is settled from its second edge, which the marks name the first.
        for (int32_t e = start[v]; e < start[v + 1]; ++e) {
            const int32_t h = list[e].high;
            const int32_t c = list[e].corner;
            if (count[h] == 1) {
                across[c] = kEdgeOpen;
            } else if (count[h] == 2 && first[h] != c) {
                settle(c, 2, first[h]);
                settle(first[h], 2, c);
            }
        }
    }
}
