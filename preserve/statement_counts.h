// How many of each statement the keep-everything reader found, and where the parts its
// second pass is split into start: what the first pass hands the second.
#pragma once

#include <cstdint>

struct StatementCounts {
    uint64_t positions = 0;
    uint64_t texCoords = 0;
    uint64_t normals = 0;
    uint64_t faces = 0;
    uint64_t corners = 0;
    // Physical lines.
    uint64_t lines = 0;

    bool operator==(const StatementCounts&) const = default;
};

// Where a part of the file starts (where a line starts), and how much of everything comes
// before it.
struct PartStart {
    uint64_t offset;
    StatementCounts before;
};
