#include "framework/memory.h"

#include "framework/exceptions.h"

#include <cstdlib>
#include <limits>

namespace {
AllocFailureHook g_failureHook = nullptr;

bool InjectedFailure(std::size_t bytes)
{
    return g_failureHook != nullptr && g_failureHook(bytes);
}
} // namespace

void* AfxAllocZeroed(std::size_t bytes)
{
    if (InjectedFailure(bytes))
        AfxThrowMemoryException();
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (block == nullptr)
        AfxThrowMemoryException();
    return block;
}

void* AfxAlloc(std::size_t bytes)
{
    if (InjectedFailure(bytes))
        AfxThrowMemoryException();
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr)
        AfxThrowMemoryException();
    return block;
}

void AfxFree(void* block) noexcept
{
    std::free(block);
}

void AfxSetAllocFailureHook(AllocFailureHook hook)
{
    g_failureHook = hook;
}

std::size_t AfxCheckedBytes(std::size_t count, std::size_t elementSize)
{
    if (elementSize != 0 && count > std::numeric_limits<std::size_t>::max() / elementSize)
        AfxThrowMemoryException();
    return count * elementSize;
}
