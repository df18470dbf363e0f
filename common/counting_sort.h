// Items listed under keys, each key's list in increasing item order, by counting sort:
// the build of both modes' grid buckets, of the vertex-face lists and of the UV faces
// around each spot. Items come in an order unrelated to their keys, so the counters and
// slots they touch are scattered over memory; both passes ask for them kLookAhead items
// early, which overlaps the cache misses that otherwise dominate the build on a big mesh.
//
// `forEachKey(n, f)` calls f(key) for every key item n is listed under, each at most
// once, with key in [0, keyCount). It is called for an item ahead of its turn as well as
// at it, so it must name the same keys every time. `start` holds keyCount + 1 entries.
// `meter` hears how far each pass has got, once per chunk of items.
#pragma once

#include "common/progress_relay.h"
#include "framework/prefetch.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// First pass: counts the items of every key into `start` (which must be zeroed) and turns
// the counts into start offsets, with the total in start[keyCount]. Returns the total, the
// size of the list to place into, or -1 when the meter asked to stop.
template <class ForEachKey>
int32_t CountByKey(int32_t itemCount, int32_t* start, int32_t keyCount, ForEachKey&& forEachKey,
    const CStageMeter& meter = {})
{
    if (!MeteredChunks(itemCount, meter, [&](int32_t first, int32_t last) {
            for (int32_t n = first; n < last; ++n) {
                if (n + kLookAhead < itemCount)
                    forEachKey(n + kLookAhead, [&](int32_t key) { Prefetch(start + key); });
                forEachKey(n, [&](int32_t key) { ++start[key]; });
            }
        }))
        return -1;
    int32_t sum = 0;
    for (int32_t key = 0; key < keyCount; ++key) {
        const int32_t count = start[key];
        start[key] = sum;
        sum += count;
    }
    start[keyCount] = sum;
    return sum;
}

// Second pass, after the first: puts item(n) into its slots of `placed` (the total of the
// first pass in size), advancing each start to its list's end, then shifts the starts back
// so that key k's list is placed[start[k] .. start[k + 1]). False, with the lists unusable,
// when the meter asked to stop.
//
// `placed` is usually fresh memory, whose pages the system hands out as they are first
// written: items landing at random would have the first few thousand of them fault in
// nearly the whole list (over a tenth of a second at 4M items, without a report), so the
// pages are first touched in order, chunk by chunk.
template <class T, class ForEachKey, class Item>
bool PlaceByKey(int32_t itemCount, int32_t* start, int32_t keyCount, T* placed,
    ForEachKey&& forEachKey, Item&& item, const CStageMeter& meter = {})
{
    static_assert(std::is_trivially_copyable_v<T>, "a byte of each page is written first");
    assert(start[keyCount] >= 0);
    constexpr std::size_t kPage = 4096;
    const std::size_t bytes = static_cast<std::size_t>(start[keyCount]) * sizeof(T);
    const auto pages = static_cast<int32_t>((bytes + kPage - 1) / kPage);
    auto* memory = reinterpret_cast<unsigned char*>(placed);
    // A few milliseconds of faults between reports.
    constexpr int32_t kPagesPerReport = 1024;
    const auto touch = [&](int32_t first, int32_t last) {
        for (int32_t page = first; page < last; ++page)
            memory[static_cast<std::size_t>(page) * kPage] = 0;
    };
    if (!MeteredChunks(pages, meter.Span(0.0, 0.2), touch, kPagesPerReport))
        return false;
    // Each item's slots are scattered cache misses (four per face in the vertex-face
    // lists): a smaller chunk than elsewhere keeps the reports a few milliseconds apart.
    constexpr int32_t kItemsPerReport = 1 << 14;
    const auto place = [&](int32_t first, int32_t last) {
        for (int32_t n = first; n < last; ++n) {
            if (n + kLookAhead < itemCount)
                forEachKey(n + kLookAhead, [&](int32_t key) { Prefetch(start + key); });
            // Half as far ahead, those starts are in cache and tell where the item will go.
            if (n + kLookAhead / 2 < itemCount)
                forEachKey(n + kLookAhead / 2, [&](int32_t key) { Prefetch(placed + start[key]); });
            forEachKey(n, [&](int32_t key) { placed[start[key]++] = item(n); });
        }
    };
    if (!MeteredChunks(itemCount, meter.Span(0.2, 1.0), place, kItemsPerReport))
        return false;
    for (int32_t key = keyCount; key > 0; --key)
        start[key] = start[key - 1];
    start[0] = 0;
    return true;
}
