// What the two spatial grids (the plain mode's position grid, the keep-everything mode's
// point grid) share: a coordinate turned into a cell number, the box of at most 2 x 2 x 2
// cells a search from a point walks, the list of buckets those cells fall in (each once),
// and the mixing constants of their bucket hashes. Each grid keeps its own cell size,
// origin and distance rule: they differ (a Euclidean distance in floats against a
// per-coordinate tolerance in doubles).
#pragma once

#include <cassert>
#include <cstdint>

// The multipliers of the cell hashes, one per axis, and of their final mixing step: odd
// 64-bit constants with well-spread bits, so that cells a power of two apart (a lattice, a
// model some thousand units across) do not fall into one bucket.
inline constexpr uint64_t kCellHashX = 0x9E3779B97F4A7C15ull;
inline constexpr uint64_t kCellHashY = 0xC2B2AE3D27D4EB4Full;
inline constexpr uint64_t kCellHashZ = 0x165667B19E3779F9ull;
inline constexpr uint64_t kCellHashMix = 0xBF58476D1CE4E5B9ull;

// The floor of `scaled` (a coordinate in cells), defined for every finite input: clamped
// to +-2^60 first, which merges far cells into one (a search then only meets more
// candidates). The clamp is monotone, so neighbouring cells stay neighbouring or equal.
// Truncated, then one less below a negative fraction: the floor, without the library call
// std::floor costs where the build may not assume SSE4.1. `scaled` is not NaN.
inline int64_t CellFloor(double scaled)
{
    assert(scaled == scaled);
    constexpr double kLimit = 0x1p60;
    const double clamped = scaled < -kLimit ? -kLimit : (scaled > kLimit ? kLimit : scaled);
    const auto truncated = static_cast<int64_t>(clamped);
    return static_cast<double>(truncated) > clamped ? truncated - 1 : truncated;
}

// Calls visit(x, y, z) for the cells of the box low[axis] .. high[axis] (each at most one
// more than low), x outermost, z innermost, until visit returns false; false then.
template <class Cell, class Visit>
bool ForEachCellOfBox(const Cell (&low)[3], const Cell (&high)[3], Visit&& visit)
{
    for (Cell x = low[0]; x <= high[0]; ++x) {
        for (Cell y = low[1]; y <= high[1]; ++y) {
            for (Cell z = low[2]; z <= high[2]; ++z) {
                if (!visit(x, y, z))
                    return false;
            }
        }
    }
    return true;
}

// The buckets of up to eight cells, each listed once however many of the cells fall in
// it (a search walks a bucket once, so that it meets every entry once), in the order
// first added.
struct GridBuckets {
    uint32_t bucket[8];
    int count = 0;

    // Lists `b` unless it is listed already; whether it was new.
    bool Add(uint32_t b)
    {
        for (int i = 0; i < count; ++i) {
            if (bucket[i] == b)
                return false;
        }
        assert(count < 8);
        bucket[count++] = b;
        return true;
    }
};
