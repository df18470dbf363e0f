#include "preserve/ordered_chunks.h"

#include <cassert>
#include <condition_variable>
#include <mutex>
#include <vector>

bool RunChunksInOrder(CChunkPool& pool, int chunks, int ahead, const std::function<bool(int)>& work,
    const std::function<void(int)>& done)
{
    assert(ahead > 0);
    if (chunks <= 0)
        return true;
    std::mutex lock;
    std::condition_variable handed;
    // Guarded by `lock`: which chunks' work has returned, the first chunk not handed on yet,
    // and whether a chunk stopped or failed (nothing more is then begun or handed on).
    std::vector<char> finished(static_cast<std::size_t>(chunks), 0);
    int next = 0;
    bool ended = false;
    pool.Run(chunks, [&](int i) {
        {
            std::unique_lock<std::mutex> hold(lock);
            // The chunk `next` is under way already (chunks are begun in order) and never
            // waits here, so this wait always ends.
            handed.wait(hold, [&] { return ended || i - next < ahead; });
            if (ended)
                return;
        }
        bool whole = false;
        try {
            whole = work(i);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(lock);
            ended = true;
            handed.notify_all();
            throw;
        }
        const std::lock_guard<std::mutex> hold(lock);
        if (!whole)
            ended = true;
        else
            finished[static_cast<std::size_t>(i)] = 1;
        try {
            while (!ended && next < chunks && finished[static_cast<std::size_t>(next)] != 0) {
                done(next);
                ++next;
            }
        } catch (...) {
            ended = true;
            handed.notify_all();
            throw;
        }
        handed.notify_all();
    });
    const std::lock_guard<std::mutex> hold(lock);
    return next == chunks;
}
