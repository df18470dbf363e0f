// A hint that `address` will be used soon, for loops whose next memory accesses are known
// but scattered: a few dozen of those loads in flight at once instead of one at a time.
#pragma once

#include <cstdint>

// How many items ahead such loops ask for what they will touch: enough for the loads to
// overlap, few enough that what arrives is still in cache when its turn comes.
inline constexpr int32_t kLookAhead = 16;

inline void Prefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}
