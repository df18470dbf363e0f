/*
 * Checks which tiles the texture panel covers and where it draws the edges of faces. UvTileRange
 * is tried on bare coordinate lists, while DrawUvPanel draws small fixtures whose pictures are
 * then searched for palette colours. ExtentOf reduces a colour to its bounding box, so that edges
 * can be measured against the tile outlines without knowing the panel's margins or scale.
 */
#include "preview/uv_panel.h"

#include "preview/preview_palette.h"
#include "preview_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Exact equality in all three channels: a pixel blended with its surroundings would not count.
bool Same(Rgb a, Rgb b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(UvTileRange, CoversTheTilesUsedFromTheUnitSquareOn)
{
    struct Case {
        const char* what;
        std::vector<ObjVec3> uvs;
        UvTiles tiles;
    };
    const float inf = INFINITY;
    // The upper bounds are exclusive: u = 2.5 lies in tile 2 and gives u1 = 3. Exactly 1 still
    // belongs to the first tile, while 1.0001 opens the next. Negative values round down, so -0.2
    // gives -1 and -1.5 gives -2. A coordinate with one part not finite is dropped whole;
    // otherwise the 5 beside NAN would raise v1 to 6.
    const Case cases[] = {
        { "no coordinates", {}, { 0, 1, 0, 1 } },
        { "inside 0-1, edges included", { { 0, 0, 0 }, { 1, 1, 0 }, { 0.5f, 0.25f, 0 } },
            { 0, 1, 0, 1 } },
        { "UDIM tiles 1001 to 1013", { { 0.5f, 0.5f, 0 }, { 2.5f, 1.5f, 0 } }, { 0, 3, 0, 2 } },
        { "just past the edge", { { 1.0001f, 0, 0 } }, { 0, 2, 0, 1 } },
        { "below and left of 0", { { -0.2f, -1.5f, 0 } }, { -1, 1, -2, 1 } },
        { "not finite: left out", { { NAN, 5, 0 }, { inf, 0.5f, 0 }, { 0.5f, -inf, 0 } },
            { 0, 1, 0, 1 } },
        { "stray values: at most kMaxTiles", { { 1e30f, -1e30f, 0 }, { -1e30f, 1e30f, 0 } },
            { -kMaxTiles, kMaxTiles, -kMaxTiles, kMaxTiles } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UvTiles t = UvTileRange(c.uvs.data(), static_cast<int32_t>(c.uvs.size()));
        EXPECT_EQ(t.u0, c.tiles.u0);
        EXPECT_EQ(t.u1, c.tiles.u1);
        EXPECT_EQ(t.v0, c.tiles.v0);
        EXPECT_EQ(t.v1, c.tiles.v1);
    }
}

// Where the pixels of one colour are: their bounding box, in pixels.
struct Extent {
    // The limits start reversed so that the first hit sets all four; a right of -1 afterwards
    // means the colour was not found.
    int32_t left = 1 << 30;
    int32_t right = -1;
    int32_t top = 1 << 30;
    int32_t bottom = -1;
};

Extent ExtentOf(const PreviewImage& image, Rgb colour)
{
    Extent e;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            if (Same(image.Get(x, y), colour)) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
        }
    }
    return e;
}

TEST(UvPanel, FaceEdgesLandOnTheirTiles)
{
    struct Case {
        const char* what;
        float u0;
        float v0;
        // The face's place within the outlined tiles, as fractions of their extent.
        double left;
        double right;
        double top;
        double bottom;
    };
    // v grows upwards but pixel rows grow downwards. In the last case two tiles are stacked and
    // the face spans v 1.25 to 1.75, so its top is (2 - 1.75) / 2 = 0.125 and its bottom (2 -
    // 1.25) / 2 = 0.375. In the second, u 1.25 to 1.75 over two tiles gives 0.625 to 0.875.
    const Case cases[] = {
        { "inside the unit square", 0.25f, 0.25f, 0.25, 0.75, 0.25, 0.75 },
        { "in the second tile across", 1.25f, 0.25f, 0.625, 0.875, 0.25, 0.75 },
        { "in the tile above", 0.25f, 1.25f, 0.25, 0.75, 0.125, 0.375 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewFixture fixture;
        fixture.uvs = { { c.u0, c.v0, 0 }, { c.u0 + 0.5f, c.v0, 0 },
            { c.u0 + 0.5f, c.v0 + 0.5f, 0 }, { c.u0, c.v0 + 0.5f, 0 } };
        fixture.faces = { Square(fixture, 0, 0, 0, 1, true) };
        fixture.faces[0].uvs = { 0, 1, 2, 3 };
        PreviewInput input;
        fixture.Fill(input);
        PreviewImage image(200, 200, kBackground);
        DrawUvPanel(input, image, { 0, 0, 200, 200 });

        const Extent tiles = ExtentOf(image, kTileOutline);
        const Extent face = ExtentOf(image, kUvEdge);
        ASSERT_GE(face.right, 0) << "no edge drawn";
        // Both ends of an extent are inclusive, so this is the distance between the outer outline
        // pixels, one less than their count across.
        const double width = tiles.right - tiles.left;
        const double height = tiles.bottom - tiles.top;
        // The tolerance of 1.5 pixels leaves room for rounding of both the outlines and the face's
        // edges.
        EXPECT_NEAR(face.left, tiles.left + c.left * width, 1.5);
        EXPECT_NEAR(face.right, tiles.left + c.right * width, 1.5);
        EXPECT_NEAR(face.top, tiles.top + c.top * height, 1.5);
        EXPECT_NEAR(face.bottom, tiles.top + c.bottom * height, 1.5);
        // Only the outline: the face's middle stays empty.
        EXPECT_FALSE(
            Same(image.Get((face.left + face.right) / 2, (face.top + face.bottom) / 2), kUvEdge));
    }
}

TEST(UvPanel, FacesWithoutTextureIndicesDrawNoEdges)
{
    PreviewFixture fixture;
    fixture.uvs = { { 0.25f, 0.25f, 0 }, { 0.75f, 0.25f, 0 }, { 0.75f, 0.75f, 0 } };
    // The first square keeps its empty uvs, which Fill turns into -1 at each corner.
    fixture.faces = { Square(fixture, 0, 0, 0, 1, false), Square(fixture, 0, 0, 0, 1, true) };
    // With three coordinates the valid indices are 0 to 2, so 3 tests the first one past the end.
    fixture.faces[1].uvs = { -1, 3, 7, -5 }; // none in range
    fixture.faces.push_back({ { 0 }, { 0 }, true }); // one corner: no edge
    PreviewInput input;
    fixture.Fill(input);
    PreviewImage image(100, 100, kBackground);
    DrawUvPanel(input, image, { 0, 0, 100, 100 });
    EXPECT_EQ(ExtentOf(image, kUvEdge).right, -1);
    // The unmatched square must not appear here in red either.
    EXPECT_EQ(CountPixels(image, { 0, 0, 100, 100 }, IsRed), 0);
}

} // namespace
