// Park-Miller minimal standard generator for tests and benchmarks: the same sequence on
// every platform, and its arithmetic stays inside int64 without wrapping.
#pragma once

#include <cstdint>

class Lehmer {
public:
    explicit Lehmer(int64_t seed)
        : m_state(seed % 2147483646 + 1)
    {
    }
    int32_t Below(int32_t n)
    {
        m_state = m_state * 48271 % 2147483647;
        return static_cast<int32_t>(m_state % n);
    }
    bool Chance(int32_t percent) { return Below(100) < percent; }

private:
    int64_t m_state;
};
