// veltrano-gen: seeded test data for the reader, the matcher and the writer.
//
//   veltrano-gen --quads N [--seed S] [--package] [--shape SHAPE [--spacing D]] SCULPT.obj UV.obj
//
// The surface is a cube-sphere: each cube face is an n x n grid of quads (n even, chosen so
// that 6 n^2 is closest to N), welded along the cube's edges into one closed quad mesh,
// pushed onto the unit sphere and displaced along the radius by smooth value noise.
//
// SCULPT.obj is written the way a sculpting program exports: fixed six-decimal numbers,
// LF line ends, faces in grid order, texture coordinates in a 3 x 2 atlas of the six cube
// faces. UV.obj is the same vertex list written the way another package would: the same
// decimal values spelt differently (trailing zeros dropped, exponent form for small ones),
// CR LF line ends, normals, smoothing, object and material lines that the reader skips,
// another UV layout (every cube face cut into two islands, so more texture coordinates),
// those coordinates listed in shuffled order, faces shuffled and each face's corners
// rotated by a random amount.
//
// With --package, the pair is what artists get from UV packages other than the plain
// path expects: both files mix triangles and hexagons (two quads merged) among the quads,
// and the UV file numbers its vertices in another order, prints positions with four
// decimals, writes every corner as "v/vt/vn", reverses the corner order of a few faces
// and leaves a few faces out.
//
// --shape writes one of the worst cases of the face matching instead of the cube-sphere,
// in the same two forms: a pole (N quads around one vertex, each written from it), the
// cube-sphere's faces with every vertex at the origin (one-spot), the cube-sphere with one
// unused vertex at the origin for every ten (loose), the cube-sphere's faces on the cube
// itself with its vertices D units apart (lattice), or a square grid with every z 0 (flat).
//
// Output is a function of N, S, the shape and the form alone: topology, texture coordinates and
// shuffles are integer arithmetic on our own PRNG; positions use only correctly rounded operations
// (+ - * / sqrt floor, no library transcendentals) before being rounded to whole millionths.

#include "bench/gen_obj.h"

#include "bench/gen_shapes.h"
#include "bench/gen_surface.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Geometry

struct Lattice {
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

struct IVec3 {
    int32_t x;
    int32_t y;
    int32_t z;
};

// Origin and the two grid axes of each cube face, with U x V pointing outwards, so that
// corners (a,b) (a+1,b) (a+1,b+1) (a,b+1) run counter-clockwise seen from outside.
struct CubeFace {
    IVec3 origin; // in units of n
    IVec3 u;
    IVec3 v;
};

constexpr CubeFace kCubeFaces[6] = {
    { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } }, // +X
    { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } }, // -X
    { { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 0 } }, // +Y
    { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } }, // -Y
    { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 } }, // +Z
    { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 } }, // -Z
};

IVec3 CubePoint(int32_t n, int face, int32_t a, int32_t b)
{
    const CubeFace& f = kCubeFaces[face];
    return { f.origin.x * n + a * f.u.x + b * f.v.x, f.origin.y * n + a * f.u.y + b * f.v.y,
        f.origin.z * n + a * f.u.z + b * f.v.z };
}

double LatticeValue(uint64_t seed, int32_t x, int32_t y, int32_t z)
{
    uint64_t h = seed;
    h = SplitMix64::Mix(h ^ static_cast<uint32_t>(x));
    h = SplitMix64::Mix(h ^ (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 21));
    h = SplitMix64::Mix(h ^ (static_cast<uint64_t>(static_cast<uint32_t>(z)) << 42));
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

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
        const double fx = std::floor(x);
        const double fy = std::floor(y);
        const double fz = std::floor(z);
        const int32_t ix = static_cast<int32_t>(fx);
        const int32_t iy = static_cast<int32_t>(fy);
        const int32_t iz = static_cast<int32_t>(fz);
        const double tx = Fade(x - fx);
        const double ty = Fade(y - fy);
        const double tz = Fade(z - fz);
        const double c00 = Lerp(Value(ix, iy, iz), Value(ix + 1, iy, iz), tx);
        const double c10 = Lerp(Value(ix, iy + 1, iz), Value(ix + 1, iy + 1, iz), tx);
        const double c01 = Lerp(Value(ix, iy, iz + 1), Value(ix + 1, iy, iz + 1), tx);
        const double c11 = Lerp(Value(ix, iy + 1, iz + 1), Value(ix + 1, iy + 1, iz + 1), tx);
        return Lerp(Lerp(c00, c10, ty), Lerp(c01, c11, ty), tz);
    }

private:
    static std::size_t Slot(int32_t x, int32_t y, int32_t z)
    {
        const uint32_t mask = kPeriod - 1;
        return (static_cast<uint32_t>(z) & mask) * kPeriod * kPeriod
            + (static_cast<uint32_t>(y) & mask) * kPeriod + (static_cast<uint32_t>(x) & mask);
    }

    double Value(int32_t x, int32_t y, int32_t z) const { return m_values[Slot(x, y, z)]; }

    std::vector<double> m_values;
};

struct Octave {
    LatticeNoise noise;
    double offset[3];
};

std::vector<Octave> MakeNoise(SplitMix64& rng)
{
    std::vector<Octave> octaves;
    for (int o = 0; o < 4; ++o) {
        Octave octave { LatticeNoise(rng.Next()), {} };
        for (double& c : octave.offset)
            c = static_cast<double>(rng.Below(1u << 20)) / 65536.0;
        octaves.push_back(std::move(octave));
    }
    return octaves;
}

// Radius as a sculpt would have it: broad bulges with finer detail on top, within
// [0.82, 1.18] so that the surface never folds through itself.
double Radius(const std::vector<Octave>& octaves, double x, double y, double z)
{
    double sum = 0.0;
    double freq = 1.25;
    double amp = 0.09;
    for (const Octave& o : octaves) {
        sum += amp
            * o.noise.At(x * freq + o.offset[0], y * freq + o.offset[1], z * freq + o.offset[2]);
        freq *= 2.0;
        amp *= 0.5;
    }
    return 1.0 + sum;
}

// Calls place(i, j, k) for every vertex of the lattice, in the order the positions were
// always made in.
template <class Place> void ForEachLatticePoint(const Lattice& lat, Place&& place)
{
    const int32_t n = lat.n;
    for (int32_t k = 0; k <= n; ++k) {
        if (k == 0 || k == n) {
            for (int32_t j = 0; j <= n; ++j)
                for (int32_t i = 0; i <= n; ++i)
                    place(i, j, k);
            continue;
        }
        for (int32_t t = 0; t < n; ++t) {
            place(t, 0, k);
            place(n, t, k);
            place(n - t, n, k);
            place(0, n - t, k);
        }
    }
}

// Positions in whole millionths: exactly what six decimals can say, so that both files
// spell the same decimal value and read back as the same float.
std::vector<int32_t> MakePositions(const Lattice& lat, const std::vector<Octave>& noise)
{
    const int32_t n = lat.n;
    std::vector<int32_t> pos(3 * static_cast<std::size_t>(lat.VertexCount()));
    ForEachLatticePoint(lat, [&](int32_t i, int32_t j, int32_t k) {
        const double x = static_cast<double>(2 * i - n) / n;
        const double y = static_cast<double>(2 * j - n) / n;
        const double z = static_cast<double>(2 * k - n) / n;
        // Cube to sphere with far less crowding at the cube's corners than normalising.
        const double x2 = x * x;
        const double y2 = y * y;
        const double z2 = z * z;
        const double sx = x * std::sqrt(1.0 - y2 / 2.0 - z2 / 2.0 + y2 * z2 / 3.0);
        const double sy = y * std::sqrt(1.0 - z2 / 2.0 - x2 / 2.0 + z2 * x2 / 3.0);
        const double sz = z * std::sqrt(1.0 - x2 / 2.0 - y2 / 2.0 + x2 * y2 / 3.0);
        const double r = Radius(noise, sx, sy, sz);
        const std::size_t at = 3 * static_cast<std::size_t>(lat.Index(i, j, k));
        pos[at] = static_cast<int32_t>(std::llround(sx * r * 1e6));
        pos[at + 1] = static_cast<int32_t>(std::llround(sy * r * 1e6));
        pos[at + 2] = static_cast<int32_t>(std::llround(sz * r * 1e6));
    });
    return pos;
}

// The cube itself, centred on the origin, its vertices `spacing` millionths apart on every
// axis: a regular lattice. False when its corners lie beyond what int32 millionths hold.
bool MakeLatticePositions(const Lattice& lat, int64_t spacing, std::vector<int32_t>& pos)
{
    const int32_t half = lat.n / 2;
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

// ---------------------------------------------------------------------------------------
// Texture layouts, in whole millionths, from exact rational positions.

int32_t Millionths(int64_t num, int64_t den)
{
    return static_cast<int32_t>((num * 2000000 + den) / (2 * den));
}

// Sculpt: one tile per cube face in a 3 x 2 atlas, (n+1)^2 coordinates per tile.
struct SculptUVs {
    int32_t n;

    int32_t Count() const { return 6 * (n + 1) * (n + 1); }
    int32_t Index(int face, int32_t a, int32_t b) const
    {
        return face * (n + 1) * (n + 1) + b * (n + 1) + a;
    }
    void Value(int32_t index, int32_t& u, int32_t& v) const
    {
        const int32_t face = index / ((n + 1) * (n + 1));
        const int32_t rest = index % ((n + 1) * (n + 1));
        const int64_t a = rest % (n + 1);
        const int64_t b = rest / (n + 1);
        const int64_t col = face % 3;
        const int64_t row = face / 3;
        u = Millionths(64 * n * col + n + 62 * a, 192 * static_cast<int64_t>(n));
        v = Millionths(64 * n * row + n + 62 * b, 128 * static_cast<int64_t>(n));
    }
};

// UV source: each cube face cut at a = n/2 into two islands, twelve islands in a 4 x 3
// grid; the cut duplicates a column of coordinates, as seams do.
struct SourceUVs {
    int32_t n;

    int32_t Half() const { return n / 2; }
    int32_t PerIsland() const { return (Half() + 1) * (n + 1); }
    int32_t Count() const { return 12 * PerIsland(); }
    int32_t Index(int face, int32_t a, int32_t b, int32_t quadA) const
    {
        const int32_t side = quadA < Half() ? 0 : 1;
        return (2 * face + side) * PerIsland() + b * (Half() + 1) + (a - side * Half());
    }
    void Value(int32_t index, int32_t& u, int32_t& v) const
    {
        const int64_t island = index / PerIsland();
        const int32_t rest = index % PerIsland();
        const int64_t a = rest % (Half() + 1);
        const int64_t b = rest / (Half() + 1);
        const int64_t col = island % 4;
        const int64_t row = island / 4;
        u = Millionths(48 * n * col + 3 * n + 62 * a, 192 * static_cast<int64_t>(n));
        v = Millionths(64 * n * row + n + 62 * b, 192 * static_cast<int64_t>(n));
    }
};

// The cube-sphere's faces: an n x n grid on each of the cube's six faces.
class CubeSurface final : public GenSurface {
public:
    explicit CubeSurface(int32_t n)
        : m_lattice { n }
        , m_sculpt { n }
        , m_source { n }
    {
    }

    const Lattice& Points() const { return m_lattice; }

    int32_t VertexCount() const override { return m_lattice.VertexCount(); }
    std::vector<GenFace> Faces(bool mixed, SplitMix64& rng) const override
    {
        return MakeGridFaces(6, m_lattice.n, m_lattice.n, m_lattice.n / 2, mixed, rng);
    }
    int32_t CornerVertex(const GenFace& face, int c) const override
    {
        const ShapeCorners& shape = kShapes[face.shape];
        const IVec3 q
            = CubePoint(m_lattice.n, face.patch, face.a + shape.da[c], face.b + shape.db[c]);
        return m_lattice.Index(q.x, q.y, q.z);
    }
    int32_t SculptUVCount() const override { return m_sculpt.Count(); }
    int32_t SculptUV(const GenFace& face, int c) const override
    {
        const ShapeCorners& shape = kShapes[face.shape];
        return m_sculpt.Index(face.patch, face.a + shape.da[c], face.b + shape.db[c]);
    }
    void SculptUVValue(int32_t index, int32_t& u, int32_t& v) const override
    {
        m_sculpt.Value(index, u, v);
    }
    int32_t SourceUVCount() const override { return m_source.Count(); }
    int32_t SourceUV(const GenFace& face, int c) const override
    {
        const ShapeCorners& shape = kShapes[face.shape];
        return m_source.Index(face.patch, face.a + shape.da[c], face.b + shape.db[c], face.a);
    }
    void SourceUVValue(int32_t index, int32_t& u, int32_t& v) const override
    {
        m_source.Value(index, u, v);
    }

private:
    Lattice m_lattice;
    SculptUVs m_sculpt;
    SourceUVs m_source;
};

// ---------------------------------------------------------------------------------------
// Output
//
// The Put functions append at a cursor and return the new cursor: a local cursor stays in
// a register, where a member would be reloaded after every byte stored through a char*.

char* PutText(char* p, const char* s)
{
    const std::size_t len = std::strlen(s);
    std::memcpy(p, s, len);
    return p + len;
}

char* PutUnsigned(char* p, uint32_t value)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *p++ = digits[--count];
    return p;
}

// Writes the sign of a negative value and returns its magnitude; zero is unsigned.
uint32_t PutSign(char*& p, int32_t micros)
{
    if (micros < 0) {
        *p++ = '-';
        return 0u - static_cast<uint32_t>(micros);
    }
    return static_cast<uint32_t>(micros);
}

// "%.6f" of a value in millionths.
char* PutFixed6(char* p, int32_t micros)
{
    const uint32_t mag = PutSign(p, micros);
    p = PutUnsigned(p, mag / 1000000);
    *p = '.';
    uint32_t frac = mag % 1000000;
    for (int d = 6; d >= 1; --d) {
        p[d] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    return p + 7;
}

// ".dddddd" of a fraction in millionths, without trailing zeros; nothing for zero.
char* PutFraction(char* p, uint32_t micros)
{
    if (micros == 0)
        return p;
    int digits = 6;
    while (micros % 10 == 0) {
        micros /= 10;
        --digits;
    }
    *p = '.';
    for (int d = digits; d >= 1; --d) {
        p[d] = static_cast<char>('0' + micros % 10);
        micros /= 10;
    }
    return p + digits + 1;
}

// The same decimal value with trailing zeros dropped ("0.5", "-2", "0"), and values below
// 0.01 in exponent form ("1.234e-03"), as packages that print with %g do.
char* PutShort(char* p, int32_t micros)
{
    const uint32_t mag = PutSign(p, micros);
    if (mag != 0 && mag < 10000) {
        // mag = lead.rest x 10^-exponent, lead a single digit.
        uint32_t lead = mag;
        uint32_t scale = 1;
        uint32_t exponent = 6;
        while (lead >= 10) {
            lead /= 10;
            scale *= 10;
            --exponent;
        }
        *p++ = static_cast<char>('0' + lead);
        p = PutFraction(p, mag % scale * (1000000 / scale));
        p = PutText(p, "e-0");
        *p++ = static_cast<char>('0' + exponent);
        return p;
    }
    p = PutUnsigned(p, mag / 1000000);
    return PutFraction(p, mag % 1000000);
}

class Output {
public:
    // Every line we write is far shorter.
    static constexpr std::size_t kMaxLine = 256;

    explicit Output(const char* path)
        : m_file(std::fopen(path, "wb"))
        , m_block(kBlockSize)
    {
    }
    ~Output()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool IsOpen() const { return m_file != nullptr; }

    char* Begin() { return m_block.data(); }

    // A cursor with room for one more line: `p` itself, or the block's start once the
    // bytes before `p` went to the file.
    char* Room(char* p)
    {
        if (p + kMaxLine <= m_block.data() + m_block.size())
            return p;
        Drain(p);
        return m_block.data();
    }

    // Writes the bytes before `p` and closes; false when the file did not take them all.
    bool Finish(char* p)
    {
        Drain(p);
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return closed && !m_failed;
    }

private:
    static constexpr std::size_t kBlockSize = 1u << 22;

    void Drain(const char* p)
    {
        const std::size_t used = static_cast<std::size_t>(p - m_block.data());
        if (used > 0 && std::fwrite(m_block.data(), 1, used, m_file) != used)
            m_failed = true;
    }

    std::FILE* m_file;
    std::vector<char> m_block;
    bool m_failed = false;
};

// One "v x y z" line per position (in millionths), numbers in the form `put` writes.
char* PutPositions(Output& out, char* p, const int32_t* pos, int32_t count,
    char* (*put)(char*, int32_t), const char* lineEnd)
{
    for (int32_t i = 0; i < count; ++i) {
        p = out.Room(p);
        p = PutText(p, "v ");
        p = put(p, pos[3 * i]);
        *p++ = ' ';
        p = put(p, pos[3 * i + 1]);
        *p++ = ' ';
        p = put(p, pos[3 * i + 2]);
        p = PutText(p, lineEnd);
    }
    return p;
}

// "%.4f" of a value in millionths, rounded half away from zero, as packages that print
// four decimals do.
char* PutFixed4(char* p, int32_t micros)
{
    const uint32_t mag = PutSign(p, micros);
    const uint32_t tenThousandths = (mag + 50) / 100;
    p = PutUnsigned(p, tenThousandths / 10000);
    *p = '.';
    uint32_t frac = tenThousandths % 10000;
    for (int d = 4; d >= 1; --d) {
        p[d] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    return p + 5;
}

// A surface with its positions (those of its vertices, then any loose ones) and faces.
struct Mesh {
    const GenSurface& surface;
    std::vector<int32_t> positions;
    std::vector<GenFace> faces;
    const char* shapeName; // null for the ordinary surface

    int32_t VertexCount() const { return static_cast<int32_t>(positions.size() / 3); }
};

bool WriteSculpt(const char* path, const Mesh& mesh, uint64_t seed)
{
    Output out(path);
    if (!out.IsOpen())
        return false;
    const GenSurface& surface = mesh.surface;
    const int32_t vertices = mesh.VertexCount();
    char* p = out.Begin();
    p += std::snprintf(p, Output::kMaxLine, "# veltrano-gen sculpt, seed %" PRIu64 "%s%s\n", seed,
        mesh.shapeName != nullptr ? ", shape " : "",
        mesh.shapeName != nullptr ? mesh.shapeName : "");
    p += std::snprintf(p, Output::kMaxLine,
        "#Vertex Count %" PRId32 "\n#UV Vertex Count %" PRId32 "\n#Face Count %" PRId32 "\n",
        vertices, surface.SculptUVCount(), static_cast<int32_t>(mesh.faces.size()));
    p = PutPositions(out, p, mesh.positions.data(), vertices, PutFixed6, "\n");
    for (int32_t i = 0; i < surface.SculptUVCount(); ++i) {
        int32_t u;
        int32_t v;
        surface.SculptUVValue(i, u, v);
        p = out.Room(p);
        p = PutText(p, "vt ");
        p = PutFixed6(p, u);
        *p++ = ' ';
        p = PutFixed6(p, v);
        *p++ = '\n';
    }
    p = out.Room(p);
    p = PutText(p, "g sculpt\n");
    for (const GenFace& face : mesh.faces) {
        const ShapeCorners& shape = kShapes[face.shape];
        p = out.Room(p);
        *p++ = 'f';
        for (int c = 0; c < shape.count; ++c) {
            *p++ = ' ';
            p = PutUnsigned(p, static_cast<uint32_t>(surface.CornerVertex(face, c)) + 1);
            *p++ = '/';
            p = PutUnsigned(p, static_cast<uint32_t>(surface.SculptUV(face, c)) + 1);
        }
        *p++ = '\n';
    }
    p = out.Room(p);
    p = PutText(p, "# end of sculpt\n");
    return out.Finish(p);
}

std::vector<int32_t> Shuffled(int32_t count, SplitMix64& rng)
{
    std::vector<int32_t> order(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    for (int32_t i = count - 1; i > 0; --i) {
        const uint32_t j = rng.Below(static_cast<uint32_t>(i) + 1);
        std::swap(order[static_cast<std::size_t>(i)], order[j]);
    }
    return order;
}

bool WriteSource(const char* path, const Mesh& mesh, uint64_t seed, SplitMix64& rng,
    const GenOptions& options, SplitMix64& packageRng)
{
    Output out(path);
    if (!out.IsOpen())
        return false;
    const GenSurface& surface = mesh.surface;
    const int32_t vertices = mesh.VertexCount();
    const std::vector<int32_t> uvOrder = Shuffled(surface.SourceUVCount(), rng);
    std::vector<int32_t> uvSlot(uvOrder.size());
    for (std::size_t s = 0; s < uvOrder.size(); ++s)
        uvSlot[static_cast<std::size_t>(uvOrder[s])] = static_cast<int32_t>(s);
    const std::vector<int32_t> faceOrder = Shuffled(static_cast<int32_t>(mesh.faces.size()), rng);
    // The package's own vertex numbering: vertexOrder[slot] is the vertex written there.
    std::vector<int32_t> vertexOrder(static_cast<std::size_t>(vertices));
    for (int32_t v = 0; v < vertices; ++v)
        vertexOrder[static_cast<std::size_t>(v)] = v;
    if (options.package)
        vertexOrder = Shuffled(vertices, packageRng);
    std::vector<int32_t> vertexSlot(vertexOrder.size());
    for (std::size_t s = 0; s < vertexOrder.size(); ++s)
        vertexSlot[static_cast<std::size_t>(vertexOrder[s])] = static_cast<int32_t>(s);

    char* p = out.Begin();
    p += std::snprintf(p, Output::kMaxLine,
        "# veltrano-gen UV source, seed %" PRIu64 "%s%s\r\n# File units: meters\r\n"
        "mtllib uv_source.mtl\r\no uv_source\r\ng default\r\n",
        seed, mesh.shapeName != nullptr ? ", shape " : "",
        mesh.shapeName != nullptr ? mesh.shapeName : "");
    const int32_t* pos = mesh.positions.data();
    if (options.package) {
        std::vector<int32_t> renumbered(3 * static_cast<std::size_t>(vertices));
        for (std::size_t s = 0; s < vertexOrder.size(); ++s)
            std::copy_n(pos + 3 * static_cast<std::size_t>(vertexOrder[s]), 3, &renumbered[3 * s]);
        p = PutPositions(out, p, renumbered.data(), vertices, PutFixed4, "\r\n");
    } else {
        p = PutPositions(out, p, pos, vertices, PutShort, "\r\n");
    }
    for (int32_t s = 0; s < surface.SourceUVCount(); ++s) {
        int32_t u;
        int32_t v;
        surface.SourceUVValue(uvOrder[static_cast<std::size_t>(s)], u, v);
        p = out.Room(p);
        p = PutText(p, "vt ");
        p = PutShort(p, u);
        *p++ = ' ';
        p = PutShort(p, v);
        p = PutText(p, "\r\n");
    }
    // Normals are the radial directions to four decimals (up for a vertex at the origin):
    // the reader skips them, only their bytes matter.
    for (int32_t s = 0; s < vertices; ++s) {
        const std::size_t i = static_cast<std::size_t>(vertexOrder[static_cast<std::size_t>(s)]);
        const bool atOrigin = pos[3 * i] == 0 && pos[3 * i + 1] == 0 && pos[3 * i + 2] == 0;
        const double x = pos[3 * i];
        const double y = pos[3 * i + 1];
        const double z = atOrigin ? 1.0 : pos[3 * i + 2];
        const double scale = 1e4 / std::sqrt(x * x + y * y + z * z);
        p = out.Room(p);
        p = PutText(p, "vn ");
        p = PutShort(p, static_cast<int32_t>(std::llround(x * scale)) * 100);
        *p++ = ' ';
        p = PutShort(p, static_cast<int32_t>(std::llround(y * scale)) * 100);
        *p++ = ' ';
        p = PutShort(p, static_cast<int32_t>(std::llround(z * scale)) * 100);
        p = PutText(p, "\r\n");
    }
    p = out.Room(p);
    p = PutText(p, "s 1\r\ng uv_source\r\nusemtl initialShadingGroup\r\n");
    // The texture slots of a batch of faces are gathered in a loop of their own: the loads
    // are random over the whole slot table, and only there can the processor overlap them.
    constexpr int32_t kBatch = 4096;
    struct Corner {
        int32_t vertex;
        int32_t uv;
    };
    const auto faceCount = static_cast<int32_t>(mesh.faces.size());
    std::vector<Corner> corners(6 * static_cast<std::size_t>(kBatch));
    std::vector<int> cornerCounts(static_cast<std::size_t>(kBatch));
    for (int32_t first = 0; first < faceCount; first += kBatch) {
        const int32_t count = std::min(kBatch, faceCount - first);
        for (int32_t k = 0; k < count; ++k) {
            const GenFace& face = mesh.faces[static_cast<std::size_t>(
                faceOrder[static_cast<std::size_t>(first + k)])];
            const ShapeCorners& shape = kShapes[face.shape];
            const uint32_t rotation = rng.Below(static_cast<uint32_t>(shape.count));
            const bool reversed = options.package && packageRng.Below(64) == 0;
            // Left out of the UV file: its sculpt face finds no partner.
            const bool missing = options.package && packageRng.Below(1024) == 0;
            cornerCounts[static_cast<std::size_t>(k)] = missing ? 0 : shape.count;
            for (int r = 0; r < shape.count; ++r) {
                const int step = reversed ? shape.count - r : r;
                const int c = static_cast<int>(
                    (static_cast<uint32_t>(step) + rotation) % static_cast<uint32_t>(shape.count));
                Corner& corner
                    = corners[6 * static_cast<std::size_t>(k) + static_cast<std::size_t>(r)];
                corner.vertex = vertexSlot[static_cast<std::size_t>(surface.CornerVertex(face, c))];
                corner.uv = uvSlot[static_cast<std::size_t>(surface.SourceUV(face, c))];
            }
        }
        for (int32_t k = 0; k < count; ++k) {
            const int32_t s = first + k;
            p = out.Room(p);
            // Smoothing and material switches now and then, as exporters emit per group.
            if (s > 0 && s % 65536 == 0) {
                p = PutText(p,
                    (s / 65536) % 2 == 1 ? "s off\r\nusemtl lambert2SG\r\n"
                                         : "s 1\r\nusemtl initialShadingGroup\r\n");
            }
            const int cornerCount = cornerCounts[static_cast<std::size_t>(k)];
            if (cornerCount == 0)
                continue;
            *p++ = 'f';
            for (int r = 0; r < cornerCount; ++r) {
                const Corner& corner
                    = corners[6 * static_cast<std::size_t>(k) + static_cast<std::size_t>(r)];
                *p++ = ' ';
                p = PutUnsigned(p, static_cast<uint32_t>(corner.vertex) + 1);
                *p++ = '/';
                p = PutUnsigned(p, static_cast<uint32_t>(corner.uv) + 1);
                if (options.package) {
                    *p++ = '/';
                    p = PutUnsigned(p, static_cast<uint32_t>(corner.vertex) + 1);
                }
            }
            p = PutText(p, "\r\n");
        }
    }
    return out.Finish(p);
}

// Even n, so that the cube's middle planes hold vertices with exact zero coordinates and
// each cube face splits into two equal UV islands.
int32_t GridSize(int64_t quads)
{
    int32_t best = 2;
    for (int32_t n = 2; 6ll * n * n <= 2 * quads + 24; n += 2) {
        const int64_t diff = std::llabs(6ll * n * n - quads);
        if (diff < std::llabs(6ll * best * best - quads))
            best = n;
    }
    return best;
}

} // namespace

std::vector<GenFace> MakeGridFaces(
    int patches, int32_t width, int32_t height, int32_t cut, bool mixed, SplitMix64& rng)
{
    std::vector<GenFace> faces;
    faces.reserve(static_cast<std::size_t>(patches) * static_cast<std::size_t>(width)
        * static_cast<std::size_t>(height));
    for (uint8_t patch = 0; patch < patches; ++patch) {
        for (int32_t b = 0; b < height; ++b) {
            for (int32_t a = 0; a < width; ++a) {
                const bool pairStart
                    = a % 2 == 0 && a + 1 < width && (cut == 0 || a + 1 < cut || a >= cut);
                if (mixed && pairStart && rng.Below(16) == 0) {
                    faces.push_back({ patch, kHexagon, a, b });
                    ++a;
                } else if (mixed && rng.Below(8) == 0) {
                    faces.push_back({ patch, kLowerTriangle, a, b });
                    faces.push_back({ patch, kUpperTriangle, a, b });
                } else {
                    faces.push_back({ patch, kQuad, a, b });
                }
            }
        }
    }
    return faces;
}

const char* GenShapeName(GenShape shape)
{
    switch (shape) {
    case GenShape::kPole:
        return "pole";
    case GenShape::kOneSpot:
        return "one-spot";
    case GenShape::kLoose:
        return "loose";
    case GenShape::kLattice:
        return "lattice";
    case GenShape::kFlat:
        return "flat";
    default:
        return "ordinary";
    }
}

bool GenerateObjPair(uint64_t quads, uint64_t seed, const char* sculptPath, const char* uvPath,
    const GenOptions& options)
{
    SplitMix64 rng(seed);
    // The package form's choices come from a stream of their own, so that the plain form's
    // bytes stay what they always were.
    SplitMix64 packageRng(seed ^ 0xA5A5A5A55A5A5A5Aull);
    const std::vector<Octave> noise = MakeNoise(rng);
    std::unique_ptr<GenSurface> surface;
    std::vector<int32_t> positions;
    if (options.shape == GenShape::kPole) {
        const auto count = static_cast<int32_t>(std::max<uint64_t>(quads, 3));
        surface = MakePole(count);
        positions = PolePositions(count);
    } else if (options.shape == GenShape::kFlat) {
        uint64_t width = 2;
        while ((width + 2) * (width + 2) <= quads)
            width += 2;
        // At least the quads asked for.
        const uint64_t height = (quads + width - 1) / width;
        surface = MakeFlatGrid(static_cast<int32_t>(width), static_cast<int32_t>(height));
        positions = FlatGridPositions(static_cast<int32_t>(width), static_cast<int32_t>(height));
    } else {
        auto cube = std::make_unique<CubeSurface>(GridSize(static_cast<int64_t>(quads)));
        if (options.shape == GenShape::kLattice) {
            if (!MakeLatticePositions(cube->Points(), options.spacing, positions)) {
                std::fprintf(stderr, "veltrano-gen: a lattice that wide does not fit\n");
                return false;
            }
        } else if (options.shape == GenShape::kOneSpot) {
            positions.assign(3 * static_cast<std::size_t>(cube->VertexCount()), 0);
        } else {
            positions = MakePositions(cube->Points(), noise);
        }
        // Loose vertices, one in ten, after those of the surface: "v 0 0 0" lines no face
        // uses, as some exporters leave behind.
        if (options.shape == GenShape::kLoose)
            positions.resize(
                positions.size() + 3 * static_cast<std::size_t>(cube->VertexCount() / 10), 0);
        surface = std::move(cube);
    }
    const Mesh mesh { *surface, std::move(positions), surface->Faces(options.package, packageRng),
        options.shape == GenShape::kOrdinary ? nullptr : GenShapeName(options.shape) };

    if (!WriteSculpt(sculptPath, mesh, seed)) {
        std::fprintf(stderr, "veltrano-gen: cannot write %s\n", sculptPath);
        return false;
    }
    if (!WriteSource(uvPath, mesh, seed, rng, options, packageRng)) {
        std::fprintf(stderr, "veltrano-gen: cannot write %s\n", uvPath);
        return false;
    }
    return true;
}
