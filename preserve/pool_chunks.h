// Chunks of a loop on a pool's threads, told to a meter as they finish: the threaded form
// of MeteredChunks (common/progress_relay.h), for loops whose chunks write only their own
// items.
#pragma once

#include "common/progress_relay.h"
#include "framework/chunk_pool.h"

#include <atomic>
#include <cstdint>

// Calls work(from, to) for consecutive ranges of at most `chunk` items covering [0, count),
// on `pool`'s threads, telling `meter` after each how much of the whole is done; false once
// the meter asked to stop (the ranges not begun then are passed over).
template <class Work>
bool MeteredChunksOn(CChunkPool& pool, int32_t count, const CStageMeter& meter, Work&& work,
    int32_t chunk = kMeteredChunk)
{
    const int32_t chunks = count / chunk + (count % chunk != 0 ? 1 : 0);
    std::atomic<int32_t> done { 0 };
    std::atomic<bool> stopped { false };
    pool.Run(chunks, [&](int i) {
        if (stopped.load(std::memory_order_relaxed))
            return;
        const int32_t from = i * chunk;
        const int32_t to = count - from > chunk ? from + chunk : count;
        work(from, to);
        const int32_t all = done.fetch_add(to - from, std::memory_order_relaxed) + (to - from);
        if (!meter.Report(static_cast<double>(all) / count))
            stopped.store(true, std::memory_order_relaxed);
    });
    return !stopped.load();
}
