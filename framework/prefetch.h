// A hint that `address` will be used soon, for loops whose next memory accesses are known
// but scattered: a few dozen of those loads in flight at once instead of one at a time.
#pragma once

#include <cstdint>

// How many items ahead such loops ask for what they will touch: enough for the loads to
// overlap, few enough that what arrives is still in cache when its turn comes.
inline constexpr int32_t kLookAhead = 16;
// Loops whose loads depend on each other (a key, then the bucket it names, then what the
// bucket holds) work out the first step further ahead, keep what it found in a ring until
// the item's turn, and take each later step a share of the way nearer.
inline constexpr int32_t kKeyAhead = 24;
inline constexpr int32_t kAheadRing = 32;
static_assert(kKeyAhead < kAheadRing, "a ring slot is reused only once its item is done");

inline void Prefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Calls ask(i) and work(i) for every i in [begin, end), in order, ask(i) `ahead` items
// before work(i) (the first `ahead` before any work): ask starts the loads of an item, or
// works out what the item will need into a ring, while work does earlier items.
template <class Ask, class Work>
void WorkAhead(int32_t begin, int32_t end, int32_t ahead, Ask&& ask, Work&& work)
{
    for (int32_t i = begin; i < end && i - begin < ahead; ++i)
        ask(i);
    for (int32_t i = begin; i < end; ++i) {
        if (end - i > ahead)
            ask(i + ahead);
        work(i);
    }
}
