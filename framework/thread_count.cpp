/*
 * Picks a thread count: a valid setting wins outright, even above kMaxMachineThreads, and
 * otherwise the processor count is used, capped.
 */
#include "framework/thread_count.h"

#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

int ThreadCountFor(const char* setting, unsigned cores)
{
    if (setting != nullptr && *setting != '\0') {
        int value = 0;
        const char* p = setting;
        // The bound on `value` ends a long run of digits before it can overflow: it never passes
        // 2569, and "99999" stops at 999 with digits left, so it is ignored.
        while (*p >= '0' && *p <= '9' && value <= kMaxThreads) {
            value = value * 10 + (*p - '0');
            ++p;
        }
        if (*p == '\0' && value >= 1 && value <= kMaxThreads)
            return value;
    }
    if (cores == 0)
        return 1;
    return cores > static_cast<unsigned>(kMaxMachineThreads) ? kMaxMachineThreads
                                                             : static_cast<int>(cores);
}

namespace {

unsigned MachineCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

int ThreadCount()
{
    return ThreadCountFor(std::getenv("VELTRANO_THREADS"), MachineCores());
}
