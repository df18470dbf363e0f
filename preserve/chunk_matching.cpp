#include "preserve/chunk_matching.h"

#include "preserve/ordered_chunks.h"

#include <cassert>
#include <limits>

bool MatchChunksInOrder(CChunkPool& pool, int32_t faces, int32_t chunk,
    const std::function<bool(int32_t begin, int32_t end)>& match,
    const std::function<void(int32_t end)>& done)
{
    assert(chunk > 0 && faces >= 0);
    const int32_t chunks = faces / chunk + (faces % chunk != 0 ? 1 : 0);
    const auto rangeEnd
        = [&](int32_t i) { return faces - i * chunk > chunk ? (i + 1) * chunk : faces; };
    // Faces take no memory of their own while they wait: no bound on how far ahead.
    return RunChunksInOrder(
        pool, chunks, std::numeric_limits<int>::max(),
        [&](int i) { return match(i * chunk, rangeEnd(i)); }, [&](int i) { done(rangeEnd(i)); });
}
