#include "framework/memory.h"

#include "framework/exceptions.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
AllocFailureHook g_failureHook = nullptr;

bool InjectedFailure(std::size_t bytes)
{
    return g_failureHook != nullptr && g_failureHook(bytes);
}

#if defined(__linux__)
// Whole-file buffers, mesh arrays and the matching index run to hundreds of megabytes.
// Touching them one 4 KiB page at a time cost more than parsing on the virtual machines
// we measured (tens of microseconds per fault); 2 MiB pages cut the faults 512-fold.
constexpr std::size_t kHugePage = std::size_t { 2 } << 20;
constexpr std::size_t kHugeFrom = 4 * kHugePage;

void* AllocateBlock(std::size_t bytes)
{
    if (bytes < kHugeFrom)
        return std::malloc(bytes == 0 ? 1 : bytes);
    void* block = nullptr;
    if (::posix_memalign(&block, kHugePage, bytes) != 0)
        return nullptr;
    ::madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}
#else
void* AllocateBlock(std::size_t bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}
#endif
} // namespace

void* AfxAllocZeroed(std::size_t bytes)
{
    if (InjectedFailure(bytes))
        AfxThrowMemoryException();
    void* block = AllocateBlock(bytes);
    if (block == nullptr)
        AfxThrowMemoryException();
    std::memset(block, 0, bytes);
    return block;
}

void* AfxAlloc(std::size_t bytes)
{
    if (InjectedFailure(bytes))
        AfxThrowMemoryException();
    void* block = AllocateBlock(bytes);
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
