#include "topology/edge_table.h"

#include "framework/thread_count.h"
#include "topology/spread_work.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <mutex>
#include <vector>

namespace {

// Lists up to this long are compared pair by pair (a vertex of an ordinary mesh lists two
// to four edges); longer ones go through the marks, one after another.
constexpr int32_t kShortList = 24;
// Lists longer than this are placed on one thread: every thread would wait for its counter.
constexpr int32_t kHeavyList = 1 << 12;
// Counts a thread gathers before adding them, by vertex number modulo this.
constexpr int32_t kPendingSlots = 64;
constexpr int32_t kLeastItems = 1 << 14;
constexpr int32_t kMostChunks = 1 << 10;
// Faces numbered from here on do not fit a packed side.
constexpr int32_t kPackedFaces = 1 << 27;

int32_t AtomicAdd(int32_t& counter, int32_t amount)
{
    return std::atomic_ref<int32_t>(counter).fetch_add(amount, std::memory_order_relaxed);
}

} // namespace

void CEdgeTable::Build(const CPolyMesh& mesh)
{
    CChunkPool pool(ThreadCount());
    Build(mesh, pool);
}

void CEdgeTable::Build(const CPolyMesh& mesh, CChunkPool& pool)
{
    const int32_t faces = mesh.FaceCount();
    const int32_t corners = faces > 0 ? mesh.FirstCorner(faces) : 0;
    const int32_t vertexCount = mesh.m_positions.GetCount();
    const int32_t* vertices = mesh.m_cornerVertices.GetData();
    const int32_t* faceStarts = mesh.m_faceStarts.GetData();
    m_faceStarts = faceStarts;
    m_far.RemoveAll();
    // The corner across each corner's edge first; packed with its face at the end.
    m_across.SetSizeForOverwrite(corners);
    int32_t* across = m_across.GetData();
    CArray<int32_t> cornerFaces;
    cornerFaces.SetSizeForOverwrite(corners);
    int32_t* cornerFace = cornerFaces.GetData();
    // Each corner's edge runs to the next corner of its face.
    const auto next = [&](int32_t c) {
        const int32_t f = cornerFace[c];
        return vertices[c + 1 == faceStarts[f + 1] ? faceStarts[f] : c + 1];
    };

    // Edges listed under their lower vertex; a list's order depends on the threads.
    CArray<int32_t> startArray;
    startArray.SetSize(vertexCount + 1);
    int32_t* start = startArray.GetData();
    SpreadWork(pool, faces, kLeastItems, kMostChunks, [&](int32_t, int32_t begin, int32_t end) {
        // Counts gathered a while before they are added: a vertex that many faces share (a
        // pole) would otherwise have every thread wait for its one counter.
        struct Pending {
            int32_t vertex = -1;
            int32_t count = 0;
        };
        Pending pending[kPendingSlots];
        for (int32_t f = begin; f < end; ++f) {
            const int32_t first = faceStarts[f];
            const int32_t last = faceStarts[f + 1] - 1;
            for (int32_t c = first; c <= last; ++c) {
                cornerFace[c] = f;
                across[c] = kEdgeTangled;
                const int32_t v = vertices[c];
                const int32_t w = vertices[c == last ? first : c + 1];
                if (v == w)
                    continue;
                const int32_t low = std::min(v, w);
                Pending& slot = pending[low & (kPendingSlots - 1)];
                if (slot.vertex != low) {
                    if (slot.vertex >= 0)
                        AtomicAdd(start[slot.vertex], slot.count);
                    slot = { low, 0 };
                }
                ++slot.count;
            }
        }
        for (const Pending& slot : pending) {
            if (slot.vertex >= 0)
                AtomicAdd(start[slot.vertex], slot.count);
        }
    });
    int32_t edges = 0;
    bool anyHeavy = false;
    for (int32_t v = 0; v < vertexCount; ++v) {
        const int32_t count = start[v];
        start[v] = edges;
        edges += count;
        anyHeavy = anyHeavy || count > kHeavyList;
    }
    start[vertexCount] = edges;
    // The edges of a vertex with a list that long are placed on one thread, after the rest.
    CArray<uint8_t> heavyVertices;
    if (anyHeavy) {
        heavyVertices.SetSize(vertexCount);
        for (int32_t v = 0; v < vertexCount; ++v)
            heavyVertices.GetData()[v] = start[v + 1] - start[v] > kHeavyList ? 1 : 0;
    }
    const uint8_t* heavy = heavyVertices.GetData();
    {
        CArray<int32_t> listArray;
        listArray.SetSizeForOverwrite(edges);
        int32_t* list = listArray.GetData();
        SpreadWork(
            pool, corners, kLeastItems, kMostChunks, [&](int32_t, int32_t begin, int32_t end) {
                for (int32_t c = begin; c < end; ++c) {
                    const int32_t v = vertices[c];
                    const int32_t w = next(c);
                    const int32_t low = std::min(v, w);
                    if (v != w && (heavy == nullptr || heavy[low] == 0))
                        list[AtomicAdd(start[low], 1)] = c;
                }
            });
        if (heavy != nullptr) {
            for (int32_t c = 0; c < corners; ++c) {
                const int32_t v = vertices[c];
                const int32_t w = next(c);
                const int32_t low = std::min(v, w);
                if (v != w && heavy[low] != 0)
                    list[start[low]++] = c;
            }
        }
        heavyVertices.RemoveAll();
        // Each start now stands where the next list begins.
        for (int32_t v = vertexCount; v > 0; --v)
            start[v] = start[v - 1];
        start[0] = 0;
        const auto high = [&](int32_t c) { return std::max(vertices[c], next(c)); };

        // What an edge is, from how many edges of its list share its higher vertex: open
        // when none other, crossed when one other of another face, else tangled.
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
                int32_t highs[kShortList];
                for (int32_t v = begin; v < end; ++v) {
                    const int32_t from = start[v];
                    const int32_t count = start[v + 1] - from;
                    if (count > kShortList) {
                        const std::lock_guard<std::mutex> guard(longLock);
                        longLists.AddDoubling(v);
                        continue;
                    }
                    for (int32_t n = 0; n < count; ++n)
                        highs[n] = high(list[from + n]);
                    for (int32_t n = 0; n < count; ++n) {
                        int32_t sharing = 0;
                        int32_t other = -1;
                        for (int32_t m = 0; m < count; ++m) {
                            if (highs[m] == highs[n]) {
                                ++sharing;
                                if (m != n)
                                    other = list[from + m];
                            }
                        }
                        settle(list[from + n], sharing, other);
                    }
                }
            });
        if (!longLists.IsEmpty()) {
            // Marks per higher vertex, stamped with the list's vertex so they need no
            // clearing.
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
                    const int32_t h = high(list[e]);
                    if (stamp[h] != v) {
                        stamp[h] = v;
                        first[h] = list[e];
                        count[h] = 1;
                    } else {
                        ++count[h];
                    }
                }
                // A pair is settled from its second edge, which the marks name the first.
                for (int32_t e = start[v]; e < start[v + 1]; ++e) {
                    const int32_t h = high(list[e]);
                    const int32_t c = list[e];
                    if (count[h] == 1) {
                        across[c] = kEdgeOpen;
                    } else if (count[h] == 2 && first[h] != c) {
                        settle(c, 2, first[h]);
                        settle(first[h], 2, c);
                    }
                }
            }
        }
    }
    startArray.RemoveAll();

    // Each corner across packed with its face, in place; those that do not fit listed by
    // chunks of corners, joined in their order.
    std::vector<std::vector<FarSide>> farLists(kMostChunks);
    const int32_t packed = SpreadWork(
        pool, corners, kLeastItems, kMostChunks, [&](int32_t chunk, int32_t begin, int32_t end) {
            std::vector<FarSide>& own = farLists[static_cast<std::size_t>(chunk)];
            for (int32_t c = begin; c < end; ++c) {
                const int32_t other = across[c];
                if (other < 0)
                    continue;
                const int32_t face = cornerFace[other];
                const int32_t place = other - faceStarts[face];
                if (face < kPackedFaces && place <= kPlaceMask) {
                    across[c] = face << kPlaceBits | place;
                } else {
                    own.push_back({ c, { other, face } });
                    across[c] = kFar;
                }
            }
        });
    m_blockFace.SetSizeForOverwrite((corners + (1 << kBlockBits) - 1) >> kBlockBits);
    for (int32_t b = 0; b < m_blockFace.GetCount(); ++b)
        m_blockFace.GetData()[b] = cornerFace[b << kBlockBits];
    int32_t far = 0;
    for (int32_t k = 0; k < packed; ++k)
        far += static_cast<int32_t>(farLists[static_cast<std::size_t>(k)].size());
    m_far.SetSizeForOverwrite(far);
    for (int32_t k = 0, n = 0; k < packed; ++k) {
        for (const FarSide& side : farLists[static_cast<std::size_t>(k)])
            m_far[n++] = side;
    }
}

EdgeEnd CEdgeTable::FarEnd(int32_t corner) const
{
    const FarSide* begin = m_far.GetData();
    const FarSide* end = begin + m_far.GetCount();
    const FarSide* side = std::lower_bound(
        begin, end, corner, [](const FarSide& s, int32_t c) { return s.corner < c; });
    assert(side != end && side->corner == corner);
    return side->across;
}
