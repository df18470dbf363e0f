// Every heap block of the core (array storage, whole-file buffers, output blocks) comes
// from here, so that running out of memory is always the framework's failure and tests
// can make any single allocation fail.
#pragma once

#include <cstddef>

// Returns zero-initialised storage of `bytes` bytes, or throws CMemoryException.
void* AfxAllocZeroed(std::size_t bytes);
// Returns uninitialised storage, or throws CMemoryException.
void* AfxAlloc(std::size_t bytes);
void AfxFree(void* block) noexcept;

// Test hook: called before each allocation; returning true makes it fail as if the
// system had no memory left. Pass nullptr to remove it.
using AllocFailureHook = bool (*)(std::size_t bytes);
void AfxSetAllocFailureHook(AllocFailureHook hook);

// Allocation for `count` elements of `elementSize` bytes; a product that does not fit
// in size_t is out of memory, never a wrapped small block.
std::size_t AfxCheckedBytes(std::size_t count, std::size_t elementSize);
