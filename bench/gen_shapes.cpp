#include "bench/gen_shapes.h"

namespace {

// num / den in whole millionths, rounded half away from zero; den > 0.
int32_t Millionths(int64_t num, int64_t den)
{
    const int64_t magnitude = ((num < 0 ? -num : num) * 2000000 + den) / (2 * den);
    return static_cast<int32_t>(num < 0 ? -magnitude : magnitude);
}

// ---------------------------------------------------------------------------------------
// Pole

constexpr int64_t kPoleRadius = 1000000000; // 1000 units, in millionths
constexpr int32_t kPoleHeight = 250000000;

// Rim point k of 2 * quads, alternately on the inner and the outer square, evenly spread
// around its perimeter: the spokes (even k) and the points between them (odd k).
void RimPoint(int64_t k, int64_t quads, int64_t& x, int64_t& y)
{
    const int64_t half = k % 2 == 0 ? kPoleRadius / 2 : kPoleRadius;
    const int64_t along = k * 4 * half / quads;
    const int64_t side = along / (2 * half);
    const int64_t off = along % (2 * half);
    switch (side) {
    case 0:
        x = -half + off;
        y = -half;
        break;
    case 1:
        x = half;
        y = -half + off;
        break;
    case 2:
        x = half - off;
        y = half;
        break;
    default:
        x = -half;
        y = half - off;
        break;
    }
}

// Face a is (apex, rim 2a, rim 2a + 1, rim 2a + 2): one row of quads whose grid corners
// (0, 0) all fall on the apex. Texture coordinates are per vertex, the sculpt's and the
// UV source's at different scales.
class Pole final : public GenSurface {
public:
    explicit Pole(int32_t quads)
        : m_quads(quads)
    {
    }

    int32_t VertexCount() const override { return 1 + 2 * m_quads; }
    std::vector<GenFace> Faces(bool mixed, SplitMix64& rng) const override
    {
        return MakeGridFaces(1, m_quads, 1, 0, mixed, rng);
    }
    int32_t CornerVertex(const GenFace& face, int c) const override
    {
        if (c == 0)
            return 0;
        // The upper triangle skips rim 2a, the hexagon runs on to rim 2a + 4.
        const int64_t rim
            = 2 * static_cast<int64_t>(face.a) + c - 1 + (face.shape == kUpperTriangle ? 1 : 0);
        return 1 + static_cast<int32_t>(rim % (2 * static_cast<int64_t>(m_quads)));
    }
    int32_t SculptUVCount() const override { return VertexCount(); }
    int32_t SculptUV(const GenFace& face, int c) const override { return CornerVertex(face, c); }
    void SculptUVValue(int32_t index, int32_t& u, int32_t& v) const override
    {
        Projected(index, 4000, u, v);
    }
    int32_t SourceUVCount() const override { return VertexCount(); }
    int32_t SourceUV(const GenFace& face, int c) const override { return CornerVertex(face, c); }
    void SourceUVValue(int32_t index, int32_t& u, int32_t& v) const override
    {
        Projected(index, 5000, u, v);
    }

private:
    // Seen from above, `shrink` millionths of a unit to a millionth of the unit square.
    void Projected(int32_t index, int64_t shrink, int32_t& u, int32_t& v) const
    {
        int64_t x = 0;
        int64_t y = 0;
        if (index > 0)
            RimPoint(index - 1, m_quads, x, y);
        u = static_cast<int32_t>(500000 + x / shrink);
        v = static_cast<int32_t>(500000 + y / shrink);
    }

    int32_t m_quads;
};

// ---------------------------------------------------------------------------------------
// Flat grid

// Vertex (i, j) is j * (width + 1) + i. The sculpt's texture coordinates are per vertex;
// the UV source cuts the grid at width / 2 into two islands, as a seam does.
class FlatGrid final : public GenSurface {
public:
    FlatGrid(int32_t width, int32_t height)
        : m_width(width)
        , m_height(height)
    {
    }

    int32_t VertexCount() const override { return (m_width + 1) * (m_height + 1); }
    std::vector<GenFace> Faces(bool mixed, SplitMix64& rng) const override
    {
        return MakeGridFaces(1, m_width, m_height, m_width / 2, mixed, rng);
    }
    int32_t CornerVertex(const GenFace& face, int c) const override
    {
        const ShapeCorners& shape = kShapes[face.shape];
        return (face.b + shape.db[c]) * (m_width + 1) + face.a + shape.da[c];
    }
    int32_t SculptUVCount() const override { return VertexCount(); }
    int32_t SculptUV(const GenFace& face, int c) const override { return CornerVertex(face, c); }
    void SculptUVValue(int32_t index, int32_t& u, int32_t& v) const override
    {
        u = Millionths(index % (m_width + 1), m_width);
        v = Millionths(index / (m_width + 1), m_height);
    }
    int32_t SourceUVCount() const override { return 2 * PerIsland(); }
    int32_t SourceUV(const GenFace& face, int c) const override
    {
        const ShapeCorners& shape = kShapes[face.shape];
        const int32_t side = face.a < Half() ? 0 : 1;
        return side * PerIsland() + (face.b + shape.db[c]) * (Half() + 1) + face.a + shape.da[c]
            - side * Half();
    }
    void SourceUVValue(int32_t index, int32_t& u, int32_t& v) const override
    {
        const int32_t side = index / PerIsland();
        const int32_t rest = index % PerIsland();
        // The islands side by side with a column's gap between them.
        u = Millionths(side * (Half() + 1) + rest % (Half() + 1), m_width + 1);
        v = Millionths(rest / (Half() + 1), m_height);
    }

private:
    int32_t Half() const { return m_width / 2; }
    int32_t PerIsland() const { return (Half() + 1) * (m_height + 1); }

    int32_t m_width;
    int32_t m_height;
};

} // namespace

std::unique_ptr<GenSurface> MakePole(int32_t quads)
{
    return std::make_unique<Pole>(quads);
}

std::vector<int32_t> PolePositions(int32_t quads)
{
    std::vector<int32_t> pos(3 * (1 + 2 * static_cast<std::size_t>(quads)));
    pos[2] = kPoleHeight;
    for (int64_t k = 0; k < 2 * static_cast<int64_t>(quads); ++k) {
        int64_t x = 0;
        int64_t y = 0;
        RimPoint(k, quads, x, y);
        pos[3 * static_cast<std::size_t>(k + 1)] = static_cast<int32_t>(x);
        pos[3 * static_cast<std::size_t>(k + 1) + 1] = static_cast<int32_t>(y);
    }
    return pos;
}

std::unique_ptr<GenSurface> MakeFlatGrid(int32_t width, int32_t height)
{
    return std::make_unique<FlatGrid>(width, height);
}

std::vector<int32_t> FlatGridPositions(int32_t width, int32_t height)
{
    std::vector<int32_t> pos;
    pos.reserve(3 * static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height + 1));
    for (int32_t j = 0; j <= height; ++j) {
        for (int32_t i = 0; i <= width; ++i) {
            pos.push_back(Millionths(2 * static_cast<int64_t>(i) - width, width));
            pos.push_back(Millionths(2 * static_cast<int64_t>(j) - height, height));
            pos.push_back(0);
        }
    }
    return pos;
}
