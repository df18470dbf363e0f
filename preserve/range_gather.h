// Items gathered by ranges on a pool's threads, each range's items in item order: the
// first step of the counting sorts that give each thread a range of keys of its own (the
// tolerance grid's buckets, the face table's chains), so that each thread then reads only
// its own items. What comes out does not depend on the count of threads.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "framework/chunk_pool.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Fills `order` with the items of [0, count) whose rangeOf(i) is a range in [0, ranges)
// (a negative one leaves the item out), range by range, each range's in increasing item
// order, and `rangeStart` (ranges + 1 entries) with where each range's items begin in it.
// rangeOf is called twice for every item, from any thread, and must answer the same. False
// when the meter asked to stop, which is looked at once per chunk of items.
template <class RangeOf>
bool GatherByRanges(CChunkPool& pool, int32_t count, uint32_t ranges, RangeOf&& rangeOf,
    const CStageMeter& meter, CArray<int32_t>& order, std::vector<int32_t>& rangeStart)
{
    constexpr int32_t kChunk = kMeteredChunk;
    const int32_t chunks = count / kChunk + 1;
    const auto chunkEnd
        = [&](int32_t c) { return count - c * kChunk > kChunk ? (c + 1) * kChunk : count; };
    // Items of each chunk in each range, then where the chunk's items of the range go.
    std::vector<int32_t> cells(static_cast<std::size_t>(chunks) * ranges, 0);
    const auto cell = [&](int32_t c, int32_t r) -> int32_t& {
        return cells[static_cast<std::size_t>(c) * ranges + static_cast<std::size_t>(r)];
    };
    pool.Run(chunks, [&](int c) {
        if (meter.Stopped())
            return;
        for (int32_t i = c * kChunk, end = chunkEnd(c); i < end; ++i) {
            if (const int32_t r = rangeOf(i); r >= 0)
                ++cell(c, r);
        }
    });
    if (meter.Stopped())
        return false;
    rangeStart.assign(static_cast<std::size_t>(ranges) + 1, 0);
    int32_t at = 0;
    for (uint32_t r = 0; r < ranges; ++r) {
        rangeStart[r] = at;
        for (int32_t c = 0; c < chunks; ++c)
            at += std::exchange(cell(c, static_cast<int32_t>(r)), at);
    }
    rangeStart[ranges] = at;
    order.SetSizeForOverwrite(at);
    int32_t* items = order.GetData();
    pool.Run(chunks, [&](int c) {
        if (meter.Stopped())
            return;
        for (int32_t i = c * kChunk, end = chunkEnd(c); i < end; ++i) {
            if (const int32_t r = rangeOf(i); r >= 0)
                items[cell(c, r)++] = i;
        }
    });
    return !meter.Stopped();
}
