// The picture as the window looks at it: bands on any number of threads, the marking of
// faces without UVs by their share, turning, zooming, selecting and framing.
#include "preview/face_frame.h"
#include "preview/model_projection.h"
#include "preview/preview_palette.h"
#include "preview/preview_render.h"
#include "preview_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr int32_t kWidth = 384;
constexpr int32_t kHeight = 128;

// A bumpy sheet of n x n quads over [-1, 1]^2, curled back at the sides so that the back
// view shows it too; `unmatched(i)` says which faces found no UVs.
template <class Unmatched> PreviewFixture Sheet(int32_t n, Unmatched&& unmatched)
{
    PreviewFixture fixture;
    for (int32_t j = 0; j <= n; ++j) {
        for (int32_t i = 0; i <= n; ++i) {
            const double u = 2.0 * i / n - 1;
            const double v = 2.0 * j / n - 1;
            fixture.positions.push_back(
                { static_cast<float>(std::sin(1.4 * u)), static_cast<float>(v),
                    static_cast<float>(std::cos(1.4 * u) + 0.1 * std::sin(5 * v)) });
            fixture.uvs.push_back(
                { static_cast<float>((u + 1) / 2), static_cast<float>((v + 1) / 2), 0 });
        }
    }
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t a = j * (n + 1) + i;
            FixtureFace face { { a, a + 1, a + n + 2, a + n + 1 }, {}, !unmatched(j * n + i) };
            if (face.matched)
                face.uvs = face.vertices;
            fixture.faces.push_back(face);
        }
    }
    return fixture;
}

std::vector<uint8_t> Bytes(const PreviewImage& image)
{
    const auto size
        = static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()) * 3;
    return { image.Data(), image.Data() + size };
}

std::unique_ptr<PreviewImage> Render(const PreviewFixture& fixture, const PreviewView& view,
    int threads, int32_t width = kWidth, int32_t height = kHeight)
{
    PreviewInput input;
    fixture.Fill(input);
    auto image = std::make_unique<PreviewImage>(width, height, kBackground);
    CChunkPool pool(threads);
    RenderPreview(input, *image, view, pool);
    return image;
}

const PixelRect kFront = { kWidth / 3, 0, (kWidth - kWidth / 3) / 2, kHeight };
const PixelRect kBack
    = { kFront.left + kFront.width, 0, kWidth - kFront.left - kFront.width, kHeight };

bool IsHalo(Rgb c)
{
    return c.r == kFailureHalo.r && c.g == kFailureHalo.g && c.b == kFailureHalo.b;
}

bool IsSelected(Rgb c)
{
    return c.r == kSelected.r && c.g == kSelected.g && c.b == kSelected.b;
}

// Shaded or marked: anything but the background.
bool IsModel(Rgb c)
{
    return c.r != kBackground.r || c.g != kBackground.g || c.b != kBackground.b;
}

// A tint: rose over the surface, neither the red nor grey nor teal.
bool IsTint(Rgb c)
{
    return !IsUnmatchedRed(c) && c.r > c.g + 30 && c.r > c.b + 30 && !IsHalo(c) && !IsSelected(c);
}

struct Centroid {
    double x = 0;
    double y = 0;
    int32_t count = 0;
};

Centroid CentroidOf(const PreviewImage& image, PixelRect rect, bool (*test)(Rgb))
{
    Centroid c;
    for (int32_t y = rect.top; y < rect.top + rect.height; ++y) {
        for (int32_t x = rect.left; x < rect.left + rect.width; ++x) {
            if (test(image.Get(x, y))) {
                c.x += x - rect.left;
                c.y += y - rect.top;
                ++c.count;
            }
        }
    }
    if (c.count > 0) {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

TEST(PreviewBands, TheSameBytesForAnyNumberOfThreads)
{
    std::mt19937 random(7);
    std::set<int32_t> missing;
    for (int k = 0; k < 600; ++k)
        missing.insert(static_cast<int32_t>(random() % (120 * 120)));
    const PreviewFixture fixture
        = Sheet(120, [&](int32_t f) { return missing.count(f) > 0 || (f % 120 < 8 && f < 2400); });
    struct Row {
        const char* name;
        PreviewView view;
        int32_t width;
        int32_t height;
    };
    PreviewView turned;
    turned.yaw = 0.7;
    turned.pitch = -0.3;
    turned.zoom = 3;
    turned.panX = 0.2;
    turned.uvZoom = 2.5;
    turned.uvPanU = 0.1;
    turned.selected = { 5, 700, 7000, 14399 };
    PreviewView selected;
    selected.selected = { 0, 1, 2, 9000 };
    const Row rows[] = {
        { "the command line's view, its default size", {}, kPreviewDefaultWidth,
            kPreviewDefaultHeight },
        { "turned, zoomed, moved and selected", turned, 600, 311 },
        { "selected", selected, 97, 400 },
        { "the smallest picture", {}, kPreviewMinSide, kPreviewMinSide },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> one
            = Bytes(*Render(fixture, row.view, 1, row.width, row.height));
        for (const int threads : { 2, 3, 8, 16 }) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(one == Bytes(*Render(fixture, row.view, threads, row.width, row.height)));
        }
    }
}

TEST(PreviewShare, FewFailuresStandOutAndManyDoNotPaintTheModel)
{
    // A dense sheet: several faces under each pixel.
    constexpr int32_t kQuads = 400;
    struct Row {
        const char* name;
        std::set<int32_t> missing;
        bool mostlyTinted;
    };
    std::set<int32_t> everySeventh;
    for (int32_t f = 0; f < kQuads * kQuads; f += 7)
        everySeventh.insert(f);
    std::set<int32_t> block;
    for (int32_t j = 0; j < 60; ++j)
        for (int32_t i = 0; i < 60; ++i)
            block.insert((170 + j) * kQuads + 170 + i);
    const std::vector<int32_t> few = { 30 * kQuads + 200, 200 * kQuads + 200, 330 * kQuads + 90 };

    // One face in seven: the model tinted, nearly no red.
    {
        const auto held
            = Render(Sheet(kQuads, [&](int32_t f) { return everySeventh.count(f) > 0; }), {}, 4);
        const PreviewImage& image = *held;
        const int32_t model = CountPixels(image, kFront, IsModel);
        EXPECT_GT(CountPixels(image, kFront, IsTint), model * 8 / 10);
        EXPECT_LT(CountPixels(image, kFront, IsRed), model / 20);
    }
    // A block of faces: red where it lies, the rest of the model not.
    {
        const auto held
            = Render(Sheet(kQuads, [&](int32_t f) { return block.count(f) > 0; }), {}, 4);
        const PreviewImage& image = *held;
        const int32_t model = CountPixels(image, kFront, IsModel);
        const int32_t red = CountPixels(image, kFront, IsRed);
        EXPECT_GT(red, model / 60);
        EXPECT_LT(red, model / 6);
        const Centroid c = CentroidOf(image, kFront, IsRed);
        EXPECT_NEAR(c.x, kFront.width / 2.0, 4);
        EXPECT_NEAR(c.y, kFront.height / 2.0, 4);
    }
    // Three faces among 160,000: each a red dot in an amber ring, in both views.
    {
        const auto isFew
            = [&](int32_t f) { return std::find(few.begin(), few.end(), f) != few.end(); };
        const auto held = Render(Sheet(kQuads, isFew), {}, 4);
        const PreviewImage& image = *held;
        for (const PixelRect& view : { kFront, kBack }) {
            const int32_t red = CountPixels(image, view, IsRed);
            EXPECT_GE(red, 3);
            EXPECT_LE(red, 9);
            EXPECT_GE(CountPixels(image, view, IsHalo), 3 * 8);
        }
    }
    // None: no red, no tint, no ring.
    {
        const auto held = Render(Sheet(kQuads, [](int32_t) { return false; }), {}, 4);
        const PreviewImage& image = *held;
        EXPECT_EQ(CountPixels(image, { 0, 0, kWidth, kHeight }, IsRed), 0);
        EXPECT_EQ(CountPixels(image, { 0, 0, kWidth, kHeight }, IsTint), 0);
        EXPECT_EQ(CountPixels(image, { 0, 0, kWidth, kHeight }, IsHalo), 0);
    }
}

TEST(PreviewView, TurningAndZoomingChangeTheModelViewsOnly)
{
    const PreviewFixture fixture = Sheet(40, [](int32_t f) { return f == 300; });
    const auto stillImage = Render(fixture, {}, 2);
    const PreviewImage& still = *stillImage;
    const PixelRect uv = { 0, 0, kWidth / 3, kHeight };

    // Half a turn about the vertical axis: the front view shows what the back view showed.
    PreviewView halfTurn;
    halfTurn.yaw = std::acos(-1.0);
    const auto turnedImage = Render(fixture, halfTurn, 2);
    const PreviewImage& turned = *turnedImage;
    int32_t same = 0;
    int32_t changed = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kFront.width; ++x) {
            const Rgb a = turned.Get(kFront.left + x, y);
            const Rgb b = still.Get(kBack.left + x, y);
            same += a.r == b.r && a.g == b.g && a.b == b.b ? 1 : 0;
            const Rgb c = still.Get(kFront.left + x, y);
            changed += a.r != c.r || a.g != c.g || a.b != c.b ? 1 : 0;
        }
    }
    EXPECT_GT(same, kFront.width * kHeight * 95 / 100);
    EXPECT_GT(changed, CountPixels(still, kFront, IsModel) / 4);

    // A little turn changes both views; the UV layout stays as it was.
    PreviewView little;
    little.yaw = 0.3;
    little.pitch = 0.2;
    const auto tiltedImage = Render(fixture, little, 2);
    const PreviewImage& tilted = *tiltedImage;
    for (const PixelRect& rect : { kFront, kBack }) {
        int32_t differ = 0;
        for (int32_t y = rect.top; y < rect.top + rect.height; ++y)
            for (int32_t x = rect.left; x < rect.left + rect.width; ++x) {
                const Rgb a = tilted.Get(x, y);
                const Rgb b = still.Get(x, y);
                differ += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
            }
        EXPECT_GT(differ, 200);
    }

    // Zoomed out by half: the model takes about a quarter of its pixels.
    PreviewView far;
    far.zoom = 0.5;
    const auto zoomedImage = Render(fixture, far, 2);
    const PreviewImage& zoomed = *zoomedImage;
    const int32_t whole = CountPixels(still, kFront, IsModel);
    EXPECT_GT(CountPixels(zoomed, kFront, IsModel), whole / 6);
    EXPECT_LT(CountPixels(zoomed, kFront, IsModel), whole / 3);
    for (const PreviewImage* image : { &turned, &tilted, &zoomed }) {
        int32_t differ = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < uv.width; ++x)
                differ += std::memcmp(&image->Data()[(y * kWidth + x) * 3],
                              &still.Data()[(y * kWidth + x) * 3], 3)
                        != 0
                    ? 1
                    : 0;
        EXPECT_EQ(differ, 0);
    }

    // The UV panel zooms about its centre: the layout, fitted with a margin, fills the
    // panel to its edges.
    PreviewView uvNear;
    uvNear.uvZoom = 4;
    const auto uvZoomedImage = Render(fixture, uvNear, 2);
    const auto isEdge
        = [](Rgb c) { return c.r == kUvEdge.r && c.g == kUvEdge.g && c.b == kUvEdge.b; };
    const PixelRect topRows = { 0, 0, uv.width, 3 };
    EXPECT_EQ(CountPixels(still, topRows, isEdge), 0);
    EXPECT_GT(CountPixels(*uvZoomedImage, topRows, isEdge), uv.width / 4);
}

TEST(PreviewView, TheCoarsePictureWhileTurningCoversTheModelAndMarksEveryFailure)
{
    constexpr int32_t kQuads = 400;
    const std::vector<int32_t> few = { 30 * kQuads + 200, 200 * kQuads + 200, 330 * kQuads + 90 };
    const PreviewFixture fixture = Sheet(
        kQuads, [&](int32_t f) { return std::find(few.begin(), few.end(), f) != few.end(); });
    PreviewView view;
    view.yaw = 0.2;
    const auto fullImage = Render(fixture, view, 3);
    view.coarseEvery = CoarseEvery(kQuads * kQuads, kWidth, kHeight);
    EXPECT_GT(view.coarseEvery, 4);
    const auto coarseImage = Render(fixture, view, 3);
    for (const PixelRect& rect : { kFront, kBack }) {
        const int32_t full = CountPixels(*fullImage, rect, IsModel);
        EXPECT_NEAR(CountPixels(*coarseImage, rect, IsModel), full, full / 50);
        EXPECT_GE(CountPixels(*coarseImage, rect, IsRed), 3);
        EXPECT_GE(CountPixels(*coarseImage, rect, IsHalo), 3 * 8);
    }
    EXPECT_EQ(CoarseEvery(384, kWidth, kHeight), 1) << "a light model is drawn whole";
}

TEST(PreviewView, SelectedFacesArePickedOutWhereTheyLieAndFramed)
{
    // One face in a 100 x 100 sheet, right of the centre and above it (j counts upwards).
    constexpr int32_t kQuads = 100;
    const int32_t face = 70 * kQuads + 80;
    const PreviewFixture fixture = Sheet(kQuads, [](int32_t) { return false; });
    PreviewView view;
    view.selected = { face };
    const auto pickedImage = Render(fixture, view, 3);
    const PreviewImage& picked = *pickedImage;
    const Centroid front = CentroidOf(picked, kFront, IsSelected);
    ASSERT_GT(front.count, 0);
    // Where the face lies in the front view: x = sin(1.4 u), u = 0.61; y = v = 0.41.
    const double scale
        = (kFront.width - 2 * std::max(2.0, 0.05 * kFront.width)) / (2 * std::sin(1.4));
    EXPECT_NEAR(front.x, kFront.width / 2.0 + std::sin(1.4 * 0.61) * scale, 3);
    EXPECT_NEAR(front.y, kFront.height / 2.0 - 0.41 * scale, 3);
    // Mirrored in the back view.
    const Centroid back = CentroidOf(picked, kBack, IsSelected);
    EXPECT_NEAR(back.x, kBack.width - front.x, 3);
    EXPECT_NEAR(back.y, front.y, 3);

    // Framed: in the middle of each view, and much larger.
    PreviewInput input;
    fixture.Fill(input);
    PreviewView framed = FrameFaces(input, view, view.selected, kWidth, kHeight);
    EXPECT_GT(framed.zoom, 4);
    const auto nearImage = Render(fixture, framed, 3);
    const PreviewImage& near = *nearImage;
    const Centroid middle = CentroidOf(near, kFront, IsSelected);
    EXPECT_NEAR(middle.x, kFront.width / 2.0, 2);
    EXPECT_NEAR(middle.y, kFront.height / 2.0, 2);
    EXPECT_GT(middle.count, 10 * front.count);
    // Turned, the model turns about the framed faces, which stay in the middle; framed
    // again as turned, too.
    framed.yaw = 0.5;
    framed.pitch = -0.3;
    for (const bool again : { false, true }) {
        if (again)
            framed = FrameFaces(input, framed, view.selected, kWidth, kHeight);
        const Centroid turnedFrame = CentroidOf(*Render(fixture, framed, 3), kFront, IsSelected);
        EXPECT_GT(turnedFrame.count, 0);
        EXPECT_NEAR(turnedFrame.x, kFront.width / 2.0, 2);
        EXPECT_NEAR(turnedFrame.y, kFront.height / 2.0, 2);
    }
    // Moved to the right along the turned view: the face goes left, at the same height.
    PreviewView still = framed;
    still.zoom = 1;
    PreviewView moved = still;
    MoveView(moved, 0.25, 0);
    const Centroid before = CentroidOf(*Render(fixture, still, 3), kFront, IsSelected);
    const Centroid after = CentroidOf(*Render(fixture, moved, 3), kFront, IsSelected);
    EXPECT_LT(after.x, before.x - 2);
    EXPECT_NEAR(after.y, before.y, 2);

    // Nothing selected frames the whole model; numbers that are no faces are passed over.
    const PreviewView whole = FrameFaces(input, framed, { -1, kQuads * kQuads }, kWidth, kHeight);
    EXPECT_EQ(whole.zoom, 1);
    EXPECT_EQ(whole.panX, 0);
    EXPECT_EQ(whole.yaw, 0.5);
    PreviewView stray;
    stray.selected = { -3, kQuads * kQuads + 5 };
    EXPECT_TRUE(Bytes(*Render(fixture, stray, 2)) == Bytes(*Render(fixture, {}, 2)));
}

} // namespace
