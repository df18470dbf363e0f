// A hint that `address` will be used soon, for loops whose next memory accesses are known
// but scattered: a few dozen of those loads in flight at once instead of one at a time.
#pragma once

inline void Prefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}
