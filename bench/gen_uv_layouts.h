// The two texture layouts veltrano-gen gives the cube-sphere: the sculpt's atlas of the six
// cube faces and the UV source's twelve islands. Coordinates are made in whole millionths
// from exact rational positions.
#pragma once

#include <cstdint>

// Sculpt: one tile per cube face in a 3 x 2 atlas, (n+1)^2 coordinates per tile.
struct GenSculptUVs {
    int32_t n;

    int32_t Count() const { return 6 * (n + 1) * (n + 1); }
    int32_t Index(int face, int32_t a, int32_t b) const
    {
        return face * (n + 1) * (n + 1) + b * (n + 1) + a;
    }
    // The coordinate `index` names, in whole millionths.
    void Value(int32_t index, int32_t& u, int32_t& v) const;
};

// UV source: each cube face cut at a = n/2 into two islands, twelve islands in a 4 x 3
// grid; the cut duplicates a column of coordinates, as seams do.
struct GenSourceUVs {
    int32_t n;

    int32_t Half() const { return n / 2; }
    int32_t PerIsland() const { return (Half() + 1) * (n + 1); }
    int32_t Count() const { return 12 * PerIsland(); }
    int32_t Index(int face, int32_t a, int32_t b, int32_t quadA) const
    {
        const int32_t side = quadA < Half() ? 0 : 1;
        return (2 * face + side) * PerIsland() + b * (Half() + 1) + (a - side * Half());
    }
    // The coordinate `index` names, in whole millionths.
    void Value(int32_t index, int32_t& u, int32_t& v) const;
};
