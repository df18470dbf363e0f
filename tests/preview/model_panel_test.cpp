#include "preview/model_panel.h"

#include "preview/preview_palette.h"
#include "preview_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kViewSize = 64;
// The two views tile the panel without a gap: columns 0 to 63 are the front, 64 to 127 the back.
// The tests rely on the drawing code splitting the panel at the same column.
const PixelRect kPanel = { 0, 0, 2 * kViewSize, kViewSize };
const PixelRect kFront = { 0, 0, kViewSize, kViewSize };
const PixelRect kBack = { kViewSize, 0, kViewSize, kViewSize };

bool IsBackground(Rgb c)
{
    return c.r == kBackground.r && c.g == kBackground.g && c.b == kBackground.b;
}

// Whatever is neither background nor red counts as shaded, so no exact grey is assumed and the
// shading may change without touching the tests.
bool IsShaded(Rgb c)
{
    return !IsBackground(c) && !IsUnmatchedRed(c);
}

// The teal of faces found through the mesh: blue and green well above red, unlike the
// grey (whose channels lie within 12 of each other) and the red.
bool IsTeal(Rgb c)
{
    return c.g > c.r + 40 && c.b > c.r + 40;
}

bool IsGrey(Rgb c)
{
    return IsShaded(c) && !IsTeal(c);
}

// The panel drawn afresh into `image`.
void Draw(const PreviewFixture& fixture, PreviewImage& image)
{
    PreviewInput input;
    fixture.Fill(input);
    // Clearing first lets a test draw twice into one image; otherwise red from the first drawing
    // could survive into the second count.
    for (int32_t y = 0; y < kPanel.height; ++y) {
        for (int32_t x = 0; x < kPanel.width; ++x)
            image.Put(x, y, kBackground);
    }
    DrawModelPanel(input, image, kPanel);
}

// Mean column of the pixels passing `test` in `rect`, relative to its left edge.
double MeanColumn(const PreviewImage& image, PixelRect rect, bool (*test)(Rgb))
{
    double sum = 0;
    int32_t count = 0;
    for (int32_t y = rect.top; y < rect.top + rect.height; ++y) {
        for (int32_t x = rect.left; x < rect.left + rect.width; ++x) {
            if (test(image.Get(x, y))) {
                sum += x - rect.left;
                ++count;
            }
        }
    }
    // With no passing pixel the result is -1, which satisfies a "less than half" check but fails a
    // "greater than half" one. Callers therefore test each colour in both views, where the
    // expected side is reversed.
    return count > 0 ? sum / count : -1;
}

TEST(ModelPanel, UnmatchedFaceBehindAnotherIsStillRed)
{
    // The unmatched square lies exactly behind the matched one (seen from the front) and
    // in front of it seen from the back; in both views only red shows where they are.
    for (bool unmatchedFirst : { true, false }) {
        SCOPED_TRACE(unmatchedFirst ? "unmatched face listed first" : "unmatched face listed last");
        PreviewFixture fixture;
        const FixtureFace front = Square(fixture, 0, 0, 1, 2, true);
        const FixtureFace behind = Square(fixture, 0, 0, -1, 2, false);
        // Both squares are already in the positions, so swapping the list changes only the drawing
        // order; red must win either way, not just when it is drawn last.
        fixture.faces
            = unmatchedFirst ? std::vector { behind, front } : std::vector { front, behind };
        PreviewImage image(kPanel.width, kPanel.height, kBackground);
        Draw(fixture, image);
        for (const PixelRect& view : { kFront, kBack }) {
            // More than 2048 of the view's 4096 pixels must be red, so a few red pixels showing
            // through are not enough.
            EXPECT_GT(CountPixels(image, view, IsRed), kViewSize * kViewSize / 2);
            EXPECT_EQ(CountPixels(image, view, IsShaded), 0);
        }
    }
}

TEST(ModelPanel, RedExactlyWhereFacesAreUnmatched)
{
    // Two squares side by side, the left one (x < 0) unmatched: red in the left half of
    // the front view and, turned round, in the right half of the back view; grey in the
    // other halves; and with both matched, no red at all.
    PreviewFixture fixture;
    fixture.faces = { Square(fixture, -1, 0, 0, 2, false), Square(fixture, 1, 0, 0, 2, true) };
    PreviewImage image(kPanel.width, kPanel.height, kBackground);
    Draw(fixture, image);
    EXPECT_LT(MeanColumn(image, kFront, IsRed), kViewSize / 2.0);
    EXPECT_GT(MeanColumn(image, kFront, IsShaded), kViewSize / 2.0);
    EXPECT_GT(MeanColumn(image, kBack, IsRed), kViewSize / 2.0);
    EXPECT_LT(MeanColumn(image, kBack, IsShaded), kViewSize / 2.0);
    // The squares are equal in size, so their pixel counts may differ by no more than 64, the
    // equivalent of one full column of a view.
    for (const PixelRect& view : { kFront, kBack })
        EXPECT_NEAR(CountPixels(image, view, IsRed), CountPixels(image, view, IsShaded), kViewSize);

    // Only the flag changes, so any red left would come from something other than the match state.
    fixture.faces[0].matched = true;
    Draw(fixture, image);
    EXPECT_EQ(CountPixels(image, kPanel, IsRed), 0);
    EXPECT_GT(CountPixels(image, kPanel, IsShaded), kViewSize * kViewSize / 2);
}

TEST(ModelPanel, FacesFoundThroughTheMeshTakeTealAndUnmatchedOnesStayRed)
{
    // Left square found through the mesh, middle one by position, right one unmatched.
    PreviewFixture fixture;
    fixture.faces = { Square(fixture, -2, 0, 0, 2, true), Square(fixture, 0, 0, 0, 2, true),
        Square(fixture, 2, 0, 0, 2, false) };
    fixture.faces[0].byMesh = true;
    PreviewImage image(kPanel.width, kPanel.height, kBackground);
    Draw(fixture, image);
    const double third = kViewSize / 3.0;
    EXPECT_GT(CountPixels(image, kFront, IsTeal), kViewSize * 4);
    EXPECT_LT(MeanColumn(image, kFront, IsTeal), third);
    EXPECT_NEAR(MeanColumn(image, kFront, IsGrey), kViewSize / 2.0, 2);
    EXPECT_GT(MeanColumn(image, kFront, IsRed), 2 * third);
    EXPECT_GT(MeanColumn(image, kBack, IsTeal), 2 * third);
    EXPECT_LT(MeanColumn(image, kBack, IsRed), third);
    // No teal is red, whatever its light.
    for (int i = 0; i <= 100; ++i)
        EXPECT_FALSE(IsUnmatchedRed(ShadedTeal(i / 100.0))) << i;
}

TEST(ModelPanel, EveryUnmatchedFaceTakesAPixelHoweverSmall)
{
    struct Case {
        const char* what;
        // Adds the positions its face needs and returns the face without listing it; the caller
        // appends it after the two large squares.
        FixtureFace (*make)(PreviewFixture&);
    };
    const Case cases[] = {
        { "a square far smaller than a pixel, in front",
            [](PreviewFixture& f) { return Square(f, 0.3f, 0.2f, 0.5f, 1e-4f, false); } },
        { "a square far smaller than a pixel, behind",
            [](PreviewFixture& f) { return Square(f, -0.3f, 0.2f, -0.5f, 1e-4f, false); } },
        { "a square seen edge on",
            [](PreviewFixture& f) {
                // The fixture already holds the large squares' corners, so indices must start at
                // the current size, taken before the new positions are added.
                const auto first = static_cast<int32_t>(f.positions.size());
                // All four corners share x = 0.1 and differ only in y and z, so seen along z the
                // square collapses to a segment without area.
                f.positions.push_back({ 0.1f, -0.5f, 0.5f });
                f.positions.push_back({ 0.1f, 0.5f, 0.5f });
                f.positions.push_back({ 0.1f, 0.5f, -0.5f });
                f.positions.push_back({ 0.1f, -0.5f, -0.5f });
                return FixtureFace { { first, first + 1, first + 2, first + 3 }, {}, false };
            } },
        { "all corners on one point",
            [](PreviewFixture& f) {
                const auto first = static_cast<int32_t>(f.positions.size());
                f.positions.push_back({ 0.5f, 0.5f, 0 });
                return FixtureFace { { first, first, first, first }, {}, false };
            } },
        { "two corners only",
            [](PreviewFixture& f) {
                const auto first = static_cast<int32_t>(f.positions.size());
                f.positions.push_back({ -0.5f, -0.5f, 0 });
                f.positions.push_back({ -0.5f, -0.4f, 0 });
                return FixtureFace { { first, first + 1 }, {}, false };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewFixture fixture;
        // A large matched square in front of everything, and one behind everything.
        fixture.faces = { Square(fixture, 0, 0, 1, 2, true), Square(fixture, 0, 0, -1, 2, true) };
        fixture.faces.push_back(c.make(fixture));
        PreviewImage image(kPanel.width, kPanel.height, kBackground);
        Draw(fixture, image);
        for (const PixelRect& view : { kFront, kBack }) {
            const int32_t red = CountPixels(image, view, IsRed);
            // At least one red pixel proves the face was not lost, and at most two that its mark
            // stays small, even for the edge-on square that is a whole unit high.
            EXPECT_GE(red, 1);
            EXPECT_LE(red, 2);
        }
    }
}

// A corner beyond the float range arrives as an infinity: the view is framed by the other
// positions, and an unmatched face with such a corner still takes its red pixel, towards
// that corner's side of the view.
TEST(ModelPanel, ACornerBeyondTheFloatRangeStillTakesItsPixel)
{
    struct Case {
        const char* what;
        std::vector<ObjVec3> far;
        std::vector<int32_t> corners; // into the far points, or -1 -2 for the square's corners
        bool onTheRight;
    };
    const Case cases[] = {
        { "a triangle with one corner to the right", { { INFINITY, 0, 0 } }, { 0, -1, -2 }, true },
        { "a quad whose fan all meets the far corner", { { INFINITY, 0, 0 } }, { 0, -1, -2, -2 },
            true },
        { "a pentagon, far to the left", { { -INFINITY, 0, 0 } }, { -1, 0, -2, -1, -2 }, false },
        { "every corner far, one of them deep",
            { { INFINITY, INFINITY, 0 }, { INFINITY, 0, -INFINITY } }, { 0, 1, 0 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewFixture fixture;
        fixture.faces = { Square(fixture, 0, 0, 0, 2, true) };
        const auto far = static_cast<int32_t>(fixture.positions.size());
        fixture.positions.insert(fixture.positions.end(), c.far.begin(), c.far.end());
        FixtureFace face { {}, {}, false };
        for (const int32_t corner : c.corners)
            face.vertices.push_back(corner >= 0 ? far + corner : -1 - corner);
        fixture.faces.push_back(face);
        PreviewImage image(kPanel.width, kPanel.height, kBackground);
        Draw(fixture, image);
        for (const PixelRect& view : { kFront, kBack }) {
            EXPECT_GE(CountPixels(image, view, IsRed), 1);
            EXPECT_GT(CountPixels(image, view, IsShaded), kViewSize * kViewSize / 2);
        }
        // The back view is mirrored.
        EXPECT_EQ(MeanColumn(image, kFront, IsRed) > kViewSize / 2, c.onTheRight);
        EXPECT_EQ(MeanColumn(image, kBack, IsRed) > kViewSize / 2, !c.onTheRight);
    }
}

TEST(ModelPanel, FacesThatCannotBeDrawnAreSkipped)
{
    PreviewFixture fixture;
    fixture.faces = { Square(fixture, 0, 0, 0, 2, true) };
    fixture.positions.push_back({ NAN, 0, 0 });
    // Taken after the push, so it names the position just added; using it for all three corners
    // leaves that face no finite point.
    const auto nan = static_cast<int32_t>(fixture.positions.size() - 1);
    fixture.faces.push_back({ { 0, 1, 7 }, {}, false }); // a corner past the positions
    fixture.faces.push_back({ { 0, -1, 2 }, {}, false });
    fixture.faces.push_back({ { nan, nan, nan }, {}, false });
    fixture.faces.push_back({ {}, {}, false }); // no corners at all
    PreviewImage image(kPanel.width, kPanel.height, kBackground);
    Draw(fixture, image);
    // All the added faces are unmatched, yet none may leave red: having no usable place outweighs
    // the rule that an unmatched face takes a pixel. The shaded count shows that they do not keep
    // the valid square from being drawn.
    EXPECT_EQ(CountPixels(image, kPanel, IsRed), 0);
    EXPECT_GT(CountPixels(image, kFront, IsShaded), 0);
}

} // namespace
