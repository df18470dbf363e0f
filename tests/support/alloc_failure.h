// Makes the framework's allocations fail from the n-th one on (counting from 0) while in
// scope, to test the out-of-memory paths.
#pragma once

#include "framework/memory.h"

class FailAllocations {
public:
    explicit FailAllocations(long failFrom);
    ~FailAllocations();
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;

    // Allocations seen so far in this scope, failed ones included.
    long Seen() const;
};
