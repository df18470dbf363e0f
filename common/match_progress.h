// How far face matching has got: a matcher tells how many leading sculpt faces have their
// partner for good, so that a writer on another core can follow it.
#pragma once

#include <cstdint>

class CMatchProgress {
public:
    // Faces [0, count) are settled; count never goes down.
    virtual void Settled(int32_t count) = 0;

protected:
    ~CMatchProgress() = default;
};
