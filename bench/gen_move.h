// The sculpt of a pair moved since its UV work, as following the mesh (--topology) meets
// it: the UV file stays byte for byte what the unmoved pair's is, only the sculpt's
// positions change.
#pragma once

#include <cstdint>
#include <vector>

enum class GenMove {
    kNone,
    // Another package's units, another up axis and an offset: scaled by 2.54, turned from Y up
    // to Z up (y' = -z, z' = y), then moved by (0.5, -1.25, 2).
    kWhole,
    // Every coordinate of every vertex moved by up to 0.001 either way, drawn from the seed:
    // no vertex keeps its place within the default tolerance.
    kNudge,
    // Half the model sculpted further: y raised by 0.003 (about a mesh spacing at 1M quads)
    // on every vertex with x above 0.
    kHalf,
};

// The name on the command line and in the sculpt's first comment; null for kNone.
const char* GenMoveName(GenMove move);

// `positions` (x, y, z in whole millionths, one vertex after another) moved as `move` says;
// integer arithmetic alone, so the bytes are the same on every platform.
std::vector<int32_t> MovedPositions(
    const std::vector<int32_t>& positions, GenMove move, uint64_t seed);
