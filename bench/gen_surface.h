// What veltrano-gen's writers need of a surface: its faces, laid out on grids of patches,
// and what each face corner stands on (a vertex, a texture coordinate in the sculpt's
// layout and one in the UV source's). Every surface is written by the same writers, so
// that every shape comes in the same two forms (plain and UV-package).
#pragma once

#include <cstdint>
#include <vector>

class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed)
        : m_state(seed)
    {
    }

    uint64_t Next()
    {
        m_state += 0x9E3779B97F4A7C15ull;
        return Mix(m_state);
    }

    // Multiply-shift instead of modulo: no 128-bit type needed on 32-bit targets, and the
    // bias for bounds far below 2^32 is irrelevant for test data.
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(((Next() >> 32) * bound) >> 32); }

    static uint64_t Mix(uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    uint64_t m_state;
};

// A face of a surface: the quad at (a, b) of a patch, one of the two triangles that split
// it, or the hexagon of it and its neighbour at (a + 1, b).
enum Shape : uint8_t { kQuad, kLowerTriangle, kUpperTriangle, kHexagon };

struct GenFace {
    uint8_t patch;
    uint8_t shape;
    int32_t a;
    int32_t b;
};

// A shape's corners as steps from (a, b) on the grid, counter-clockwise like the quads.
struct ShapeCorners {
    int count;
    int32_t da[6];
    int32_t db[6];
};

inline constexpr ShapeCorners kShapes[4] = {
    { 4, { 0, 1, 1, 0 }, { 0, 0, 1, 1 } },
    { 3, { 0, 1, 1 }, { 0, 0, 1 } },
    { 3, { 0, 1, 0 }, { 0, 1, 1 } },
    { 6, { 0, 1, 2, 2, 1, 0 }, { 0, 0, 0, 1, 1, 1 } },
};

// Faces in grid order over `patches` patches of width x height quads; with mixed shapes,
// about one quad in eight is split and one pair in sixteen is merged (never across the
// column `cut` where the UV source cuts its islands; 0: no cut).
std::vector<GenFace> MakeGridFaces(
    int patches, int32_t width, int32_t height, int32_t cut, bool mixed, SplitMix64& rng);

// Corner c of a face is corner c of kShapes[face.shape]. Indices are zero-based.
class GenSurface {
public:
    virtual ~GenSurface() = default;

    virtual int32_t VertexCount() const = 0;
    virtual std::vector<GenFace> Faces(bool mixed, SplitMix64& rng) const = 0;
    virtual int32_t CornerVertex(const GenFace& face, int c) const = 0;

    // Texture coordinates, in whole millionths.
    virtual int32_t SculptUVCount() const = 0;
    virtual int32_t SculptUV(const GenFace& face, int c) const = 0;
    virtual void SculptUVValue(int32_t index, int32_t& u, int32_t& v) const = 0;
    virtual int32_t SourceUVCount() const = 0;
    virtual int32_t SourceUV(const GenFace& face, int c) const = 0;
    virtual void SourceUVValue(int32_t index, int32_t& u, int32_t& v) const = 0;
};
