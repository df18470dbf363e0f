// Numbered chunks of work on every core, each finished in order: work(i) runs on any
// thread, done(i) follows for each chunk in turn once it and every chunk before it are
// through, so that what the chunks make can be handed on in order (faces settled, parts of
// an output written) whichever thread made it.
#pragma once

#include "framework/chunk_pool.h"

#include <functional>

// Calls work(i) for every i in [0, chunks) on `pool`'s threads, and done(i) for each in
// order once work(i) and every done before it have returned: one call at a time, from
// whichever thread finished last, never after this returns. A chunk is begun only while
// fewer than `ahead` (> 0) chunks before it are still waiting for their done, which bounds
// what is held between the two. False when a call of `work` returned false (asked to
// stop): nothing is begun after it, and done is not called for it, for any chunk after it,
// nor (as it may happen) for some before it. Raises what `work` or `done` raises (the
// failure of the lowest chunk when several do), once every call under way has returned.
bool RunChunksInOrder(CChunkPool& pool, int chunks, int ahead, const std::function<bool(int)>& work,
    const std::function<void(int)>& done);
