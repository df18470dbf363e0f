// Work over a range of items split into chunks over a pool's threads, each chunk writing
// only what is its own (its items' slots, its own total), so that the outcome is the same
// for every thread count.
#pragma once

#include "framework/chunk_pool.h"

#include <algorithm>
#include <cstdint>

// Calls work(chunk, begin, end) for consecutive ranges that together cover [0, count) once,
// chunk numbering them in order from 0; chunks of at least `least` items (so that a short
// range runs on the caller alone), at most `most` of them (the size of a caller's array of
// per-chunk totals). Returns how many chunks there were.
template <class Work>
int32_t SpreadWork(CChunkPool& pool, int32_t count, int32_t least, int32_t most, Work&& work)
{
    if (count <= 0)
        return 0;
    const int32_t wanted = std::min<int32_t>(4 * pool.Threads(), most);
    const int32_t chunks
        = std::max<int32_t>(1, std::min<int32_t>(wanted, count / std::max(least, 1)));
    pool.Run(chunks, [&](int chunk) {
        const auto begin = static_cast<int32_t>(static_cast<int64_t>(count) * chunk / chunks);
        const auto end = static_cast<int32_t>(static_cast<int64_t>(count) * (chunk + 1) / chunks);
        work(static_cast<int32_t>(chunk), begin, end);
    });
    return chunks;
}
