// The cube-sphere's geometry for veltrano-gen: the lattice of the cube's surface points and
// their numbering, the smooth noise that displaces them, and their positions in whole
// millionths, on the sphere or on the cube itself.
#pragma once

#include "bench/gen_surface.h"

#include <cstdint>
#include <memory>
#include <vector>

struct GenLattice {
    int32_t n;

    // Vertices are numbered by cube layer k = 0..n: the bottom layer is a full
    // (n+1) x (n+1) grid, the middle layers are rings of 4n points around the square, the
    // top layer is a full grid again; 6 n^2 + 2 in all.
    int32_t VertexCount() const { return 6 * n * n + 2; }

    int32_t RingIndex(int32_t i, int32_t j) const
    {
        if (j == 0 && i < n)
            return i;
        if (i == n && j < n)
            return n + j;
        if (j == n && i > 0)
            return 2 * n + (n - i);
        return 3 * n + (n - j);
    }

    int32_t Index(int32_t i, int32_t j, int32_t k) const
    {
        const int32_t grid = (n + 1) * (n + 1);
        if (k == 0)
            return j * (n + 1) + i;
        if (k == n)
            return grid + (n - 1) * 4 * n + j * (n + 1) + i;
        return grid + (k - 1) * 4 * n + RingIndex(i, j);
    }
};

struct GenPoint {
    int32_t x;
    int32_t y;
    int32_t z;
};

// Point (a, b) of the grid on cube face `face` (0 to 5), in lattice coordinates.
GenPoint CubePoint(int32_t n, int face, int32_t a, int32_t b);

// The noise of the sculpted radius: four octaves drawn from `rng` as it is built.
class GenNoise {
public:
    explicit GenNoise(SplitMix64& rng);
    ~GenNoise();
    GenNoise(const GenNoise&) = delete;
    GenNoise& operator=(const GenNoise&) = delete;

    // Radius as a sculpt would have it: broad bulges with finer detail on top, within
    // [0.82, 1.18] so that the surface never folds through itself.
    double Radius(double x, double y, double z) const;

private:
    struct Octave;
    std::vector<Octave> m_octaves;
};

// Positions in whole millionths: exactly what six decimals can say, so that both files
// spell the same decimal value and read back as the same float.
std::vector<int32_t> MakePositions(const GenLattice& lat, const GenNoise& noise);

// The cube itself, centred on the origin, its vertices `spacing` millionths apart on every
// axis: a regular lattice. False when its corners lie beyond what int32 millionths hold.
bool MakeLatticePositions(const GenLattice& lat, int64_t spacing, std::vector<int32_t>& pos);

// The grid size n of a cube-sphere of about `quads` quads (6 n^2 closest to it). Even, so
// that the cube's middle planes hold vertices with exact zero coordinates and each cube
// face splits into two equal UV islands.
int32_t GridSize(int64_t quads);
