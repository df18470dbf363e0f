/*
 * Makes the generator's vertex positions as int32 millionths, three to a vertex, at the slot
 * GenLattice::Index gives. MakePositions walks the cube's surface points, bends each onto the unit
 * sphere and scales it by GenNoise::Radius, which sums octaves of LatticeNoise.
 * MakeLatticePositions makes the same walk but leaves the cube flat. CubePoint turns a face's grid
 * point into the same lattice coordinates, so faces that meet at an edge share its vertices.
 */
#include "bench/gen_geometry.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Origin and the two grid axes of each cube face, with U x V pointing outwards, so that
// corners (a,b) (a+1,b) (a+1,b+1) (a,b+1) run counter-clockwise seen from outside.
struct CubeFace {
    GenPoint origin; // in units of n
    GenPoint u;
    GenPoint v;
};

// For +X, u is +y and v is +z, whose cross product is +x; -X swaps the two to get -x. Exchanging u
// and v in a row would reverse that face's winding.
constexpr CubeFace kCubeFaces[6] = {
    { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } }, // +X
    { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } }, // -X
    { { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 0 } }, // +Y
    { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } }, // -Y
    { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 } }, // +Z
    { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 } }, // -Z
};

// Hashes the seed with one coordinate after another. The top 53 bits, exactly what a double holds,
// are scaled to [-1, 1): h = 2^63 gives 2^52 * 2 / 2^53 - 1 = 0.
double LatticeValue(uint64_t seed, int32_t x, int32_t y, int32_t z)
{
    uint64_t h = seed;
    h = SplitMix64::Mix(h ^ static_cast<uint32_t>(x));
    h = SplitMix64::Mix(h ^ (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 21));
    h = SplitMix64::Mix(h ^ (static_cast<uint64_t>(static_cast<uint32_t>(z)) << 42));
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

// Runs from 0 to 1 with zero first and second derivatives at both ends, so neighbouring noise
// cells join without a crease.
double Fade(double t)
{
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double Lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Random values at the integer points of a 32^3 torus; the sampled region spans less
// than one period, so the wrap never shows, and a lookup costs far less than a hash.
class LatticeNoise {
public:
    // Must stay a power of two, because Slot wraps with kPeriod - 1 as a bit mask.
    static constexpr int32_t kPeriod = 32;

    explicit LatticeNoise(uint64_t seed)
        : m_values(static_cast<std::size_t>(kPeriod) * kPeriod * kPeriod)
    {
        for (int32_t z = 0; z < kPeriod; ++z)
            for (int32_t y = 0; y < kPeriod; ++y)
                for (int32_t x = 0; x < kPeriod; ++x)
                    m_values[Slot(x, y, z)] = LatticeValue(seed, x, y, z);
    }

    // Trilinear value noise with a quintic fade: smooth, in [-1, 1].
    double At(double x, double y, double z) const
    {
        // Floor rather than a plain cast, which truncates towards zero: -0.25 belongs to cell -1
        // at fraction 0.75, not to cell 0 at -0.25.
        const double fx = std::floor(x);
        const double fy = std::floor(y);
        const double fz = std::floor(z);
        const int32_t ix = static_cast<int32_t>(fx);
        const int32_t iy = static_cast<int32_t>(fy);
        const int32_t iz = static_cast<int32_t>(fz);
        const double tx = Fade(x - fx);
        const double ty = Fade(y - fy);
        const double tz = Fade(z - fz);
        // The digits in c00 to c11 are the y and z steps of the cell edge blended along x; y and
        // then z are blended last.
        const double c00 = Lerp(Value(ix, iy, iz), Value(ix + 1, iy, iz), tx);
        const double c10 = Lerp(Value(ix, iy + 1, iz), Value(ix + 1, iy + 1, iz), tx);
        const double c01 = Lerp(Value(ix, iy, iz + 1), Value(ix + 1, iy, iz + 1), tx);
        const double c11 = Lerp(Value(ix, iy + 1, iz + 1), Value(ix + 1, iy + 1, iz + 1), tx);
        return Lerp(Lerp(c00, c10, ty), Lerp(c01, c11, ty), tz);
    }

private:
    static std::size_t Slot(int32_t x, int32_t y, int32_t z)
    {
        // The unsigned cast makes negative coordinates wrap too: -1 & 31 is 31.
        const uint32_t mask = kPeriod - 1;
        return (static_cast<uint32_t>(z) & mask) * kPeriod * kPeriod
            + (static_cast<uint32_t>(y) & mask) * kPeriod + (static_cast<uint32_t>(x) & mask);
    }

    double Value(int32_t x, int32_t y, int32_t z) const { return m_values[Slot(x, y, z)]; }

    std::vector<double> m_values;
};

} // namespace

// With n = 4, point (1, 2) of face 0 is (4, 1, 2): the origin scaled by n, then a steps along u
// and b along v.
GenPoint CubePoint(int32_t n, int face, int32_t a, int32_t b)
{
    const CubeFace& f = kCubeFaces[face];
    return { f.origin.x * n + a * f.u.x + b * f.v.x, f.origin.y * n + a * f.u.y + b * f.v.y,
        f.origin.z * n + a * f.u.z + b * f.v.z };
}

struct GenNoise::Octave {
    LatticeNoise noise;
    double offset[3];
};

GenNoise::GenNoise(SplitMix64& rng)
{
    // Each octave draws its table seed first and then its three offsets. Changing the number or
    // order of draws changes the surface a seed gives, and whatever is drawn from rng afterwards.
    for (int o = 0; o < 4; ++o) {
        Octave octave { LatticeNoise(rng.Next()), {} };
        for (double& c : octave.offset)
            c = static_cast<double>(rng.Below(1u << 20)) / 65536.0;
        m_octaves.push_back(std::move(octave));
    }
}

// Defined here, where Octave is complete, since destroying the vector needs the full type.
GenNoise::~GenNoise() = default;

double GenNoise::Radius(double x, double y, double z) const
{
    double sum = 0.0;
    // Frequencies run 1.25, 2.5, 5, 10, so coordinates in [-1, 1] span at most 20 of the noise's
    // 32 cells. Amplitudes add up to 0.09 + 0.045 + 0.0225 + 0.01125 = 0.16875, which keeps the
    // radius within the promised range.
    double freq = 1.25;
    double amp = 0.09;
    for (const Octave& o : m_octaves) {
        sum += amp
            * o.noise.At(x * freq + o.offset[0], y * freq + o.offset[1], z * freq + o.offset[2]);
        freq *= 2.0;
        amp *= 0.5;
    }
    return 1.0 + sum;
}

namespace {

// Calls place(i, j, k) for every vertex of the lattice, in the order the positions were
// always made in.
template <class Place> void ForEachLatticePoint(const GenLattice& lat, Place&& place)
{
    const int32_t n = lat.n;
    for (int32_t k = 0; k <= n; ++k) {
        if (k == 0 || k == n) {
            for (int32_t j = 0; j <= n; ++j)
                for (int32_t i = 0; i <= n; ++i)
                    place(i, j, k);
            continue;
        }
        // Each side stops one short of the corner where the next begins, so a ring has 4n points
        // and no duplicates. For n = 2 the layers hold 9 + 8 + 9 = 26 points, matching 6 n^2 + 2.
        for (int32_t t = 0; t < n; ++t) {
            place(t, 0, k);
            place(n, t, k);
            place(n - t, n, k);
            place(0, n - t, k);
        }
    }
}

} // namespace

std::vector<int32_t> MakePositions(const GenLattice& lat, const GenNoise& noise)
{
    const int32_t n = lat.n;
    std::vector<int32_t> pos(3 * static_cast<std::size_t>(lat.VertexCount()));
    ForEachLatticePoint(lat, [&](int32_t i, int32_t j, int32_t k) {
        // Maps 0..n to -1..1. The subtraction is done in integers, so the middle of an even n is
        // exactly 0.
        const double x = static_cast<double>(2 * i - n) / n;
        const double y = static_cast<double>(2 * j - n) / n;
        const double z = static_cast<double>(2 * k - n) / n;
        // Cube to sphere with far less crowding at the cube's corners than normalising.
        const double x2 = x * x;
        const double y2 = y * y;
        const double z2 = z * z;
        // The result has unit length because a surface point has a coordinate of 1 or -1: corner
        // (1, 1, 1) gives sqrt(1/3) on each axis.
        const double sx = x * std::sqrt(1.0 - y2 / 2.0 - z2 / 2.0 + y2 * z2 / 3.0);
        const double sy = y * std::sqrt(1.0 - z2 / 2.0 - x2 / 2.0 + z2 * x2 / 3.0);
        const double sz = z * std::sqrt(1.0 - x2 / 2.0 - y2 / 2.0 + x2 * y2 / 3.0);
        const double r = noise.Radius(sx, sy, sz);
        const std::size_t at = 3 * static_cast<std::size_t>(lat.Index(i, j, k));
        pos[at] = static_cast<int32_t>(std::llround(sx * r * 1e6));
        pos[at + 1] = static_cast<int32_t>(std::llround(sy * r * 1e6));
        pos[at + 2] = static_cast<int32_t>(std::llround(sz * r * 1e6));
    });
    return pos;
}

bool MakeLatticePositions(const GenLattice& lat, int64_t spacing, std::vector<int32_t>& pos)
{
    const int32_t half = lat.n / 2;
    // Corners lie half * spacing from the centre: n = 4 and spacing 1024 give -2048 to 2048. On
    // false, pos is left as it was.
    if (spacing * half > INT32_MAX)
        return false;
    pos.assign(3 * static_cast<std::size_t>(lat.VertexCount()), 0);
    ForEachLatticePoint(lat, [&](int32_t i, int32_t j, int32_t k) {
        const std::size_t at = 3 * static_cast<std::size_t>(lat.Index(i, j, k));
        pos[at] = static_cast<int32_t>((i - half) * spacing);
        pos[at + 1] = static_cast<int32_t>((j - half) * spacing);
        pos[at + 2] = static_cast<int32_t>((k - half) * spacing);
    });
    return true;
}

int32_t GridSize(int64_t quads)
{
    int32_t best = 2;
    // Looks at even sizes up to about twice the wanted count; a tie keeps the smaller n. For 100
    // quads it compares 24, 96 and 216 and returns 4. The result is never below 2.
    for (int32_t n = 2; 6ll * n * n <= 2 * quads + 24; n += 2) {
        const int64_t diff = std::llabs(6ll * n * n - quads);
        if (diff < std::llabs(6ll * best * best - quads))
            best = n;
    }
    return best;
}
