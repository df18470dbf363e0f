#include "preview/polygon_fill.h"

#include "preview/raster.h"
#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<int32_t, int32_t>;

std::map<Pixel, float> Scanlines(const std::vector<RasterPoint>& polygon, int32_t size)
{
    CPolygonFill fill;
    std::map<Pixel, float> pixels;
    const bool took = fill.Rasterize(polygon.data(), static_cast<int32_t>(polygon.size()), size,
        size, [&](int32_t x, int32_t y, float depth) {
            EXPECT_TRUE(x >= 0 && x < size && y >= 0 && y < size) << x << "," << y;
            EXPECT_TRUE(pixels.insert({ { x, y }, depth }).second) << "pixel visited twice";
        });
    EXPECT_EQ(took, !pixels.empty());
    return pixels;
}

// The exact path: the fan of triangles from the first corner, as triangles and quads are
// drawn, the nearest depth winning where triangles overlap.
std::map<Pixel, float> Fan(const std::vector<RasterPoint>& polygon, int32_t size)
{
    std::map<Pixel, float> pixels;
    for (std::size_t c = 2; c < polygon.size(); ++c) {
        RasterizeTriangle(polygon[0], polygon[c - 1], polygon[c], size, size,
            [&](int32_t x, int32_t y, float depth) {
                auto [at, added] = pixels.insert({ { x, y }, depth });
                if (!added)
                    at->second = std::max(at->second, depth);
            });
    }
    return pixels;
}

// Twice the signed area of o, a, b.
int64_t Cross(
    std::pair<int32_t, int32_t> o, std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b)
{
    return int64_t { a.first - o.first } * (b.second - o.second)
        - int64_t { a.second - o.second } * (b.first - o.first);
}

// The strictly convex hull of some random points on a grid of eighths of a pixel, around
// and across a 16 x 16 view, so that many centres lie exactly on edges (where the edge
// values are exact) and some corners lie outside the view.
std::vector<RasterPoint> RandomConvex(Lehmer& random)
{
    std::vector<std::pair<int32_t, int32_t>> points;
    const int32_t spread = 40 + random.Below(120);
    const int32_t cx = random.Below(160) - 16;
    const int32_t cy = random.Below(160) - 16;
    for (int i = 0, n = 6 + random.Below(30); i < n; ++i)
        points.push_back(
            { cx + random.Below(2 * spread) - spread, cy + random.Below(2 * spread) - spread });
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::vector<std::pair<int32_t, int32_t>> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    // A plane of depth over the polygon, and either winding from any corner.
    const double dx = (random.Below(9) - 4) / 4.0;
    const double dy = (random.Below(9) - 4) / 4.0;
    std::vector<RasterPoint> polygon;
    for (const auto& [x, y] : hull) {
        const float fx = static_cast<float>(x) / 8;
        const float fy = static_cast<float>(y) / 8;
        polygon.push_back({ fx, fy, static_cast<float>(dx * fx + dy * fy) });
    }
    if (random.Chance(50))
        std::reverse(polygon.begin(), polygon.end());
    if (!polygon.empty())
        std::rotate(polygon.begin(),
            polygon.begin() + random.Below(static_cast<int32_t>(polygon.size())), polygon.end());
    return polygon;
}

// Fast path beside exact: on convex polygons the scanlines take exactly the fan's pixels,
// at the same depth.
TEST(PolygonFill, ConvexTakesTheFansPixels)
{
    constexpr int32_t kSize = 16;
    Lehmer random(31);
    int32_t shapes = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::vector<RasterPoint> polygon = RandomConvex(random);
        if (polygon.size() < 3)
            continue;
        ++shapes;
        SCOPED_TRACE(
            testing::Message() << "round " << round << ", " << polygon.size() << " corners");
        const std::map<Pixel, float> fast = Scanlines(polygon, kSize);
        const std::map<Pixel, float> exact = Fan(polygon, kSize);
        ASSERT_EQ(fast.size(), exact.size());
        for (const auto& [pixel, depth] : exact) {
            const auto found = fast.find(pixel);
            ASSERT_NE(found, fast.end()) << "pixel " << pixel.first << "," << pixel.second;
            ASSERT_NEAR(found->second, depth, 1e-4)
                << "pixel " << pixel.first << "," << pixel.second;
        }
    }
    EXPECT_GT(shapes, 2000);
}

TEST(PolygonFill, ShapesAFanGetsWrong)
{
    struct Case {
        const char* what;
        std::vector<RasterPoint> polygon;
        std::vector<Pixel> in;
        std::vector<Pixel> out;
        std::size_t pixels;
    };
    const Case cases[] = {
        // An L of three 4 x 4 squares; its fan from the first corner covers part of the
        // notch (pixel 5,3).
        { "concave L",
            { { 0, 0, 0 }, { 4, 0, 0 }, { 4, 4, 0 }, { 8, 4, 0 }, { 8, 8, 0 }, { 0, 8, 0 } },
            { { 0, 0 }, { 3, 3 }, { 7, 7 }, { 0, 7 } }, { { 4, 0 }, { 7, 3 }, { 5, 2 }, { 5, 3 } },
            48 },
        // A five-pointed star drawn in one stroke: its middle is wound twice and is filled.
        { "pentagram",
            { { 8, 0, 0 }, { 12.7f, 14.5f, 0 }, { 0.4f, 5.5f, 0 }, { 15.6f, 5.5f, 0 },
                { 3.3f, 14.5f, 0 } },
            { { 8, 8 }, { 7, 2 }, { 14, 5 } }, { { 0, 0 }, { 8, 14 }, { 2, 10 } }, 0 },
        // Repeated corners, a corner in the middle of an edge, and horizontal edges.
        { "square with repeats",
            { { 1, 1, 0 }, { 1, 1, 0 }, { 3, 1, 0 }, { 5, 1, 0 }, { 5, 5, 0 }, { 5, 5, 0 },
                { 1, 5, 0 } },
            { { 1, 1 }, { 4, 4 } }, { { 5, 1 }, { 1, 5 }, { 0, 0 } }, 16 },
        { "folded back on itself",
            { { 1, 1, 0 }, { 6, 6, 0 }, { 3, 3, 0 }, { 1, 1, 0 }, { 6, 6, 0 } }, {}, {}, 0 },
        { "a corner not finite",
            { { 1, 1, 0 }, { INFINITY, 6, 0 }, { 3, 9, 0 }, { 1, 5, 0 }, { 0, 3, 0 } }, {}, {}, 0 },
        { "a depth not a number",
            { { 1, 1, NAN }, { 9, 1, 0 }, { 9, 9, 0 }, { 1, 9, 0 }, { 0, 5, 0 } }, {}, {}, 0 },
        { "far beyond the view on every side",
            { { -1e30f, -1e30f, 0 }, { 1e30f, -1e30f, 0 }, { 1e30f, 1e30f, 0 }, { 0, 2e30f, 0 },
                { -1e30f, 1e30f, 0 } },
            { { 0, 0 }, { 15, 15 } }, {}, 256 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool reversed : { false, true }) {
            std::vector<RasterPoint> polygon = c.polygon;
            if (reversed)
                std::reverse(polygon.begin(), polygon.end());
            const std::map<Pixel, float> pixels = Scanlines(polygon, 16);
            for (const Pixel& p : c.in)
                EXPECT_EQ(pixels.count(p), 1u) << "pixel " << p.first << "," << p.second;
            for (const Pixel& p : c.out)
                EXPECT_EQ(pixels.count(p), 0u) << "pixel " << p.first << "," << p.second;
            if (c.pixels > 0 || c.in.empty()) {
                EXPECT_EQ(pixels.size(), c.pixels);
            }
        }
    }
}

// A bent polygon has no one plane: its depth runs straight between its edges on each row.
TEST(PolygonFill, DepthRunsAlongTheEdgesAndAcrossTheRow)
{
    // Left edge at depth 0, right edge at depth 16, across a 16-pixel row.
    const std::vector<RasterPoint> polygon
        = { { 0, 0, 0 }, { 16, 0, 16 }, { 16, 8, 16 }, { 16, 16, 16 }, { 0, 16, 0 } };
    for (const auto& [pixel, depth] : Scanlines(polygon, 16))
        EXPECT_NEAR(depth, pixel.first + 0.5, 1e-5) << pixel.first << "," << pixel.second;
}

} // namespace
