#include "support/alloc_failure.h"

namespace {
long g_failFrom = 0;
long g_seen = 0;

bool Hook(std::size_t)
{
    return g_seen++ >= g_failFrom;
}
} // namespace

FailAllocations::FailAllocations(long failFrom)
{
    g_failFrom = failFrom;
    g_seen = 0;
    AfxSetAllocFailureHook(&Hook);
}

FailAllocations::~FailAllocations()
{
    AfxSetAllocFailureHook(nullptr);
}

long FailAllocations::Seen() const
{
    return g_seen;
}
