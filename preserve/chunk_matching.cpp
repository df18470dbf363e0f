#include "preserve/chunk_matching.h"

#include <atomic>
#include <cassert>
#include <mutex>
#include <vector>

bool MatchChunksInOrder(CChunkPool& pool, int32_t faces, int32_t chunk,
    const std::function<bool(int32_t begin, int32_t end)>& match,
    const std::function<void(int32_t end)>& done)
{
    assert(chunk > 0 && faces >= 0);
    const int32_t chunks = faces / chunk + (faces % chunk != 0 ? 1 : 0);
    const auto rangeEnd
        = [&](int32_t i) { return faces - i * chunk > chunk ? (i + 1) * chunk : faces; };
    std::atomic<bool> stopped { false };
    std::mutex lock;
    // Guarded by `lock`: which ranges have returned, and the first not yet told as done.
    std::vector<char> finished(static_cast<std::size_t>(chunks), 0);
    int32_t next = 0;
    bool failed = false;
    pool.Run(chunks, [&](int i) {
        if (stopped.load(std::memory_order_relaxed))
            return;
        if (!match(i * chunk, rangeEnd(i))) {
            stopped.store(true, std::memory_order_relaxed);
            return;
        }
        const std::lock_guard<std::mutex> hold(lock);
        finished[static_cast<std::size_t>(i)] = 1;
        while (!failed && next < chunks && finished[static_cast<std::size_t>(next)] != 0
            && !stopped.load(std::memory_order_relaxed)) {
            try {
                done(rangeEnd(next));
            } catch (...) {
                failed = true;
                throw;
            }
            ++next;
        }
    });
    return !stopped.load();
}
