// Pictures of meshes whose coordinates reach the ends of the float range, or of the double
// range in the keep-everything mode: the views are fitted across spans near the largest
// double, texture coordinates lie far beyond every tile, and nothing may overflow into
// the integers of pixels and tiles (the sanitizer builds check the conversions).
#include "preserve/match.h"
#include "preserve/reader.h"
#include "preview/preserve_preview_input.h"
#include "preview/preview_palette.h"
#include "preview/preview_render.h"
#include "preview_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr float kMax = std::numeric_limits<float>::max();
constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 32;

bool IsUvEdge(Rgb c)
{
    return c.r == kUvEdge.r && c.g == kUvEdge.g && c.b == kUvEdge.b;
}

// The red pixels of the front and the back view.
void ExpectRedInBothViews(const PreviewImage& image, int32_t atLeast)
{
    const PixelRect model = ModelPanelRect(kWidth, kHeight);
    const PixelRect front = { model.left, 0, model.width / 2, kHeight };
    const PixelRect back
        = { model.left + model.width / 2, 0, model.width - model.width / 2, kHeight };
    EXPECT_GE(CountPixels(image, front, IsRed), atLeast);
    EXPECT_GE(CountPixels(image, back, IsRed), atLeast);
}

TEST(PreviewRange, PositionsAndTextureCoordinatesAtTheEndsOfTheFloatRange)
{
    PreviewFixture fixture;
    // Squares at both ends of x and of y, each found by no UVs: every one takes a pixel in
    // each view, at the view's edges.
    fixture.faces = { Square(fixture, -0.9f * kMax, 0, -kMax, 1e37f, false),
        Square(fixture, 0.9f * kMax, 0, kMax, 1e37f, false),
        Square(fixture, 0, 0.9f * kMax, 0, 1e37f, false), Square(fixture, 0, 0, 0, 1e38f, true) };
    fixture.positions.push_back({ kMax, -kMax, kMax });
    fixture.positions.push_back({ -kMax, kMax, -kMax });
    fixture.positions.push_back({ INFINITY, 0, 0 });
    const auto last = static_cast<int32_t>(fixture.positions.size()) - 1;
    fixture.faces.push_back({ { last - 2, last - 1, 0 }, {}, true });
    fixture.faces.push_back({ { last, 1, 2 }, {}, false });
    // Texture coordinates at both ends of the float range and one far beyond the tiles.
    fixture.uvs = { { kMax, -kMax, 0 }, { -kMax, kMax, 0 }, { 1e30f, 0.5f, 0 }, { 0.5f, 0.5f, 0 },
        { INFINITY, 0, 0 } };
    fixture.faces[3].uvs = { 0, 1, 2, 3 };
    fixture.faces[4].uvs = { 3, 4, 0 };

    PreviewInput input;
    fixture.Fill(input);
    PreviewImage image(kWidth, kHeight, kBackground);
    RenderPreview(input, image);
    ExpectRedInBothViews(image, 3);
    EXPECT_GT(CountPixels(image, UvPanelRect(kWidth, kHeight), IsUvEdge), 0);
}

// The keep-everything mode reads positions as doubles: those beyond the float range are
// left out of the views like infinite ones, the faces on finite ones are drawn.
TEST(PreviewRange, KeepEverythingPositionsBeyondTheFloatRangeAreLeftOut)
{
    const ScratchDir dir;
    const std::string path = dir.File("sculpt.obj");
    WriteBytes(path,
        "v -1e308 0 0\nv 1e308 0 0\nv 0 1e308 -1e308\n"
        "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
        "v -3.4e38 0 0\nv 3.4e38 0 0\nv 0 3.4e38 0\n"
        "vt 1e308 -1e308\nvt 0.5 0.5\n"
        "f 1/1 2/2 3/1\nf 4/2 5/2 6/2 7/2\nf 8/1 9/2 10/1\nf 1/1 5/2 10/2\n");
    CPolyMesh mesh;
    PolyReadError error;
    ASSERT_EQ(ReadPolyObjFile(path, mesh, {}, error), PolyRead::kRead) << error.message;
    CPolyMatch match;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f)
        match.m_faces.Add({ -1, kPairingNone });

    PreviewInput input;
    BuildPreservePreviewInput(mesh, mesh, match, input);
    for (int32_t v = 0; v < 3; ++v) {
        const ObjVec3& p = input.positions[v];
        EXPECT_FALSE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << v;
    }
    PreviewImage image(kWidth, kHeight, kBackground);
    RenderPreview(input, image);
    // The square and the triangle across the float range, each in both views.
    ExpectRedInBothViews(image, 2);
}

} // namespace
