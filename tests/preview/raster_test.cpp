#include "preview/raster.h"

#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<int32_t, int32_t>;

std::set<Pixel> Covered(RasterPoint a, RasterPoint b, RasterPoint c, int32_t size = 8)
{
    std::set<Pixel> pixels;
    RasterizeTriangle(a, b, c, size, size, [&](int32_t x, int32_t y, float) {
        EXPECT_TRUE(pixels.insert({ x, y }).second) << "pixel visited twice";
    });
    return pixels;
}

// Corners on pixel centres, so that whole rows and columns of centres lie exactly on the
// edges and the fill rule alone decides them.
TEST(RasterizeTriangle, FillRuleOnKnownPixels)
{
    // Top edge y = 0.5, left edge x = 0.5, hypotenuse x + y = 5 (a right-hand edge).
    const RasterPoint lowerLeft[3] = { { 0.5f, 0.5f, 0 }, { 4.5f, 0.5f, 0 }, { 0.5f, 4.5f, 0 } };
    // Right edge x = 4.5, bottom edge y = 4.5, hypotenuse x + y = 5 (a left-hand edge).
    const RasterPoint upperRight[3] = { { 4.5f, 0.5f, 0 }, { 4.5f, 4.5f, 0 }, { 0.5f, 4.5f, 0 } };
    struct Case {
        const char* what;
        const RasterPoint* triangle;
        Pixel pixel;
        bool covered;
    };
    const Case cases[] = {
        { "inside", lowerLeft, { 1, 1 }, true },
        { "on the top edge", lowerLeft, { 2, 0 }, true },
        { "on the left edge", lowerLeft, { 0, 2 }, true },
        { "corner on top and left edges", lowerLeft, { 0, 0 }, true },
        { "on the right-hand hypotenuse", lowerLeft, { 2, 2 }, false },
        { "corner on top edge and hypotenuse", lowerLeft, { 4, 0 }, false },
        { "outside, beyond the hypotenuse", lowerLeft, { 3, 3 }, false },
        { "outside, beyond the corner", lowerLeft, { 5, 0 }, false },
        { "inside", upperRight, { 3, 3 }, true },
        { "on the left-hand hypotenuse", upperRight, { 2, 2 }, true },
        { "on the right edge", upperRight, { 4, 2 }, false },
        { "on the bottom edge", upperRight, { 2, 4 }, false },
        { "outside, before the hypotenuse", upperRight, { 1, 1 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(testing::Message() << "pixel " << c.pixel.first << "," << c.pixel.second);
        const RasterPoint* t = c.triangle;
        // The winding must not matter.
        EXPECT_EQ(Covered(t[0], t[1], t[2]).count(c.pixel), c.covered ? 1u : 0u);
        EXPECT_EQ(Covered(t[0], t[2], t[1]).count(c.pixel), c.covered ? 1u : 0u);
    }
    // The two triangles make the square of centres 0..4 on each side, the shared
    // hypotenuse going to one of them only.
    EXPECT_EQ(Covered(lowerLeft[0], lowerLeft[1], lowerLeft[2]).size(), 4u + 3 + 2 + 1);
    EXPECT_EQ(Covered(upperRight[0], upperRight[1], upperRight[2]).size(), 1u + 2 + 3);
}

TEST(RasterizeTriangle, DegenerateOrNotFiniteTakesNothing)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    EXPECT_TRUE(Covered({ 0.5f, 0.5f, 0 }, { 4.5f, 4.5f, 0 }, { 2.5f, 2.5f, 0 }).empty());
    EXPECT_TRUE(Covered({ 1, 1, 0 }, { 1, 1, 0 }, { 1, 1, 0 }).empty());
    EXPECT_TRUE(Covered({ nan, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 }).empty());
    EXPECT_TRUE(Covered({ inf, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 }).empty());
    // Far beyond the view: only the view's own pixels are visited.
    EXPECT_EQ(Covered({ -1e30f, -1e30f, 0 }, { 1e30f, -1e30f, 0 }, { 0, 1e30f, 0 }).size(), 64u);
}

// A mesh covering the whole view, with corners jittered off the pixel grid on an exact
// 1/8 grid (so that many centres land exactly on edges): under the fill rule every pixel
// belongs to exactly one triangle, with no gap and no pixel drawn twice.
TEST(RasterizeTriangle, SharedEdgesTakeEveryPixelExactlyOnce)
{
    constexpr int32_t kSize = 24;
    constexpr int32_t kCells = 6;
    Lehmer random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        RasterPoint grid[kCells + 1][kCells + 1];
        for (int32_t j = 0; j <= kCells; ++j) {
            for (int32_t i = 0; i <= kCells; ++i) {
                float x = static_cast<float>(i * kSize / kCells);
                float y = static_cast<float>(j * kSize / kCells);
                // Inner corners move up to a pixel, which keeps every cell convex (so both
                // diagonals split it); border corners stay on the border.
                if (i > 0 && i < kCells)
                    x += static_cast<float>(random.Below(17) - 8) / 8;
                if (j > 0 && j < kCells)
                    y += static_cast<float>(random.Below(17) - 8) / 8;
                grid[j][i] = { x, y, 0 };
            }
        }
        std::vector<int> hits(kSize * kSize, 0);
        auto count
            = [&](int32_t x, int32_t y, float) { ++hits[static_cast<std::size_t>(y * kSize + x)]; };
        for (int32_t j = 0; j < kCells; ++j) {
            for (int32_t i = 0; i < kCells; ++i) {
                const RasterPoint& a = grid[j][i];
                const RasterPoint& b = grid[j][i + 1];
                const RasterPoint& c = grid[j + 1][i + 1];
                const RasterPoint& d = grid[j + 1][i];
                // Both diagonals and both windings turn up.
                if (random.Chance(50)) {
                    RasterizeTriangle(a, b, c, kSize, kSize, count);
                    RasterizeTriangle(a, d, c, kSize, kSize, count);
                } else {
                    RasterizeTriangle(b, c, d, kSize, kSize, count);
                    RasterizeTriangle(d, a, b, kSize, kSize, count);
                }
            }
        }
        for (int32_t y = 0; y < kSize; ++y) {
            for (int32_t x = 0; x < kSize; ++x)
                ASSERT_EQ(hits[static_cast<std::size_t>(y * kSize + x)], 1)
                    << "pixel " << x << "," << y;
        }
    }
}

TEST(RasterizeTriangle, DepthIsThePlaneAtThePixelCentre)
{
    // depth = x + 2y over the triangle.
    const RasterPoint a = { 0, 0, 0 };
    const RasterPoint b = { 8, 0, 8 };
    const RasterPoint c = { 0, 8, 16 };
    int visited = 0;
    RasterizeTriangle(a, b, c, 8, 8, [&](int32_t x, int32_t y, float depth) {
        EXPECT_NEAR(depth, (x + 0.5) + 2 * (y + 0.5), 1e-5) << x << "," << y;
        ++visited;
    });
    // Centres with x + y < 8; those on the diagonal lie on a right-hand edge.
    EXPECT_EQ(visited, 7 * 8 / 2);
}

TEST(RasterView, NearerWinsWhicheverIsDrawnFirst)
{
    constexpr Rgb kNear = { 10, 200, 10 };
    constexpr Rgb kFar = { 10, 10, 200 };
    for (bool nearFirst : { true, false }) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        PreviewImage image(12, 6, { 0, 0, 0 });
        RasterView view(image, { 2, 1, 8, 4 });
        auto square = [&](float depth, Rgb colour) {
            view.FillTriangle({ 0, 0, depth }, { 8, 0, depth }, { 8, 4, depth }, colour);
            view.FillTriangle({ 0, 0, depth }, { 8, 4, depth }, { 0, 4, depth }, colour);
        };
        if (nearFirst) {
            square(1, kNear);
            square(-1, kFar);
        } else {
            square(-1, kFar);
            square(1, kNear);
        }
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 12; ++x) {
                const bool inView = x >= 2 && x < 10 && y >= 1 && y < 5;
                EXPECT_EQ(image.Get(x, y).g, inView ? 200 : 0) << x << "," << y;
            }
        }
        // After ClearDepth the next drawing goes over everything.
        view.ClearDepth();
        square(-5, kFar);
        EXPECT_EQ(image.Get(2, 1).b, 200);
    }
}

TEST(RasterView, PointOutsideTakesTheNearestPixelOfTheView)
{
    PreviewImage image(10, 10, { 0, 0, 0 });
    RasterView view(image, { 3, 3, 4, 4 });
    view.FillPoint({ 1.5f, 2.5f, 0 }, { 255, 0, 0 });
    view.FillPoint({ -100, 1e30f, 0 }, { 0, 255, 0 });
    view.FillPoint({ NAN, 0, 0 }, { 0, 0, 255 });
    EXPECT_EQ(image.Get(4, 5).r, 255);
    EXPECT_EQ(image.Get(3, 6).g, 255);
    int32_t coloured = 0;
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x)
            coloured += image.Get(x, y).r + image.Get(x, y).g + image.Get(x, y).b > 0 ? 1 : 0;
    }
    EXPECT_EQ(coloured, 2);
}

} // namespace
