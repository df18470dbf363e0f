/*
 * Counts allocations through one process-wide hook and refuses them once the count reaches the
 * threshold; the state is shared, so scopes must not nest.
 */
#include "support/alloc_failure.h"

#include <atomic>

namespace {
long g_failFrom = 0;
// Conversions allocate on two threads at once.
std::atomic<long> g_seen { 0 };

bool Hook(std::size_t)
{
    // fetch_add returns the count before this call: with g_failFrom 2, calls 0 and 1 pass and the
    // third fails.
    return g_seen.fetch_add(1, std::memory_order_relaxed) >= g_failFrom;
}
} // namespace

FailAllocations::FailAllocations(long failFrom)
{
    g_failFrom = failFrom;
    g_seen.store(0);
    AfxSetAllocFailureHook(&Hook);
}

FailAllocations::~FailAllocations()
{
    AfxSetAllocFailureHook(nullptr);
}

long FailAllocations::Seen() const
{
    return g_seen.load();
}
