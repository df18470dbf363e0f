// The faces of a sculpt matched in chunks on every core, and told as settled in file
// order: a chunk is done once every chunk before it is, so that a writer that follows the
// matching sees the faces settle from the first on, whichever thread matched which chunk.
// What each face gets never depends on the threads (each chunk writes only its own faces).
#pragma once

#include "framework/chunk_pool.h"

#include <cstdint>
#include <functional>

// Calls match(begin, end) for consecutive ranges of at most `chunk` (> 0) faces that
// together cover [0, faces) once, on `pool`'s threads, and done(end) for each range in
// order once it and every range before it have returned: one call at a time, from
// whichever thread finished the range last, never after this returns. False when a call
// of `match` returned false (asked to stop): no range is begun after it, and done is not
// called for it, for any range after it, nor (as it may happen) for some before it.
// Raises what `match` or `done` raises (the failure of the lowest range when several do),
// once every call under way has returned.
bool MatchChunksInOrder(CChunkPool& pool, int32_t faces, int32_t chunk,
    const std::function<bool(int32_t begin, int32_t end)>& match,
    const std::function<void(int32_t end)>& done);
