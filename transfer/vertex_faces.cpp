#include "transfer/vertex_faces.h"

#include "common/counting_sort.h"
#include "common/pooled_chunks.h"

#include <algorithm>

#include <limits>

namespace {

// Compares each corner's key with those before it, so corners with keys 5, 7, 5, 9 visit 5, 7 and
// 9.
template <class KeyOf> void VisitKeysOnce(const ObjQuad& face, KeyOf&& keyOf, auto&& visit)
{
    int32_t keys[4];
    for (int corner = 0; corner < 4; ++corner) {
        keys[corner] = keyOf(face.Vertex(corner));
        bool repeated = false;
        for (int m = 0; m < corner; ++m)
            repeated = repeated || keys[m] == keys[corner];
        if (!repeated)
            visit(keys[corner]);
    }
}

template <class KeyOf>
bool BuildLists(CArray<int32_t>& startList, CArray<int32_t>& faceList, const ObjQuad* faces,
    int32_t faceCount, int32_t keyCount, KeyOf&& keyOf, const CStageMeter& meter, CChunkPool* pool)
{
    // Zeroed on every thread: fresh pages cost most where they are first touched.
    startList.SetSizeForOverwrite(keyCount + 1);
    int32_t* start = startList.GetData();
    PooledChunks(pool, keyCount + 1, {},
        [start](int32_t first, int32_t last) { std::fill(start + first, start + last, 0); });
    auto keysOf = [&](int32_t j, auto&& visit) { VisitKeysOnce(faces[j], keyOf, visit); };
    // The sort itself stays on one thread. Shared out by items, its scattered counters
    // need atomic additions, whose cache misses cannot overlap as plain ones do: slower on
    // 2 to 8 threads than on one (40 ms against 10 ms on 2 threads for the 1M-quad pair).
    // Shared out by keys, every thread reads every face, which costs as much as the sort.
    const int32_t total = CountByKey(faceCount, start, keyCount, keysOf, meter.Span(0.0, 0.5));
    if (total <= 0)
        return total == 0 && meter.Report(1.0);
    faceList.SetSizeForOverwrite(total);
    // Its fresh pages first touched on every thread: the placing below then finds them
    // faulted in, which on one thread took as long as the placing itself.
    int32_t* placed = faceList.GetData();
    constexpr int32_t kPageItems = 4096 / sizeof(int32_t);
    PooledChunks(
        pool, (total + kPageItems - 1) / kPageItems, {},
        [placed](int32_t first, int32_t last) {
            for (int32_t page = first; page < last; ++page)
                placed[static_cast<std::size_t>(page) * kPageItems] = 0;
        },
        256);
    return PlaceByKey(
        faceCount, start, keyCount, faceList.GetData(), keysOf, [](int32_t j) { return j; },
        meter.Span(0.5, 1.0));
}

} // namespace

bool CVertexFaces::Build(const ObjQuad* faces, int32_t faceCount, int32_t vertexCount,
    const int32_t* keyOf, const CStageMeter& meter, CChunkPool* pool)
{
    m_start.RemoveAll();
    m_faces.RemoveAll();
    // The offsets are int32 like every array count; a list longer than that could not be
    // held in one array anyway.
    if (static_cast<int64_t>(faceCount) * 4 > std::numeric_limits<int32_t>::max()
        || vertexCount == std::numeric_limits<int32_t>::max())
        AfxThrowMemoryException();

    // The common case, no spot shared, reads no key table.
    const bool built = keyOf == nullptr ? BuildLists(
                           m_start, m_faces, faces, faceCount, vertexCount,
                           [](int32_t v) { return v; }, meter, pool)
                                        : BuildLists(
                                            m_start, m_faces, faces, faceCount, vertexCount,
                                            [keyOf](int32_t v) { return keyOf[v]; }, meter, pool);
    if (!built) {
        m_start.RemoveAll();
        m_faces.RemoveAll();
    }
    return built;
}
