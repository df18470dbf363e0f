// A metered loop whose chunks run on every thread of a pool: for loops whose chunks write
// only what is their own (their slots of an array, a sum added up once per chunk), so that
// the result does not depend on which thread ran which chunk or in what order.
#pragma once

#include "common/progress_relay.h"
#include "framework/chunk_pool.h"

#include <atomic>
#include <cassert>
#include <cstdint>

// Runs work(from, to) over [0, count) in chunks of `chunk` items (the chunk starting at
// from = c * chunk, for c from 0), on the pool's threads, and tells `meter` after each how
// much is done; false once it asked to stop, with the chunks not started by then left
// out. With no pool, or a pool of one thread, the chunks run in order on the caller, as
// MeteredChunks runs them. Raises what a chunk raised (see CChunkPool::Run).
template <class Work>
bool PooledChunks(CChunkPool* pool, int32_t count, const CStageMeter& meter, Work&& work,
    int32_t chunk = kMeteredChunk)
{
    assert(count >= 0 && chunk > 0);
    if (pool == nullptr || pool->Threads() == 1 || count <= chunk)
        return MeteredChunks(count, meter, work, chunk);
    const auto chunks = static_cast<int>((static_cast<int64_t>(count) + chunk - 1) / chunk);
    std::atomic<int32_t> done { 0 };
    std::atomic<bool> stopped { false };
    pool->Run(chunks, [&](int c) {
        if (stopped.load(std::memory_order_relaxed))
            return;
        const int32_t from = c * chunk;
        const int32_t to = count - from > chunk ? from + chunk : count;
        work(from, to);
        const int32_t now = done.fetch_add(to - from, std::memory_order_relaxed) + (to - from);
        if (!meter.Report(static_cast<double>(now) / count))
            stopped.store(true, std::memory_order_relaxed);
    });
    return !stopped.load(std::memory_order_relaxed);
}

// Whether the pool has more than one thread to spread a loop over.
inline bool Spreads(const CChunkPool* pool)
{
    return pool != nullptr && pool->Threads() > 1;
}
