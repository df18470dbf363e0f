/*
 * Saves previews as PNG files, reads them back with stb and checks their size, colours and bytes.
 * Model builds a grid of squares in which the listed cells are unmatched, Fill turns it into the
 * input, SavePreviewPng writes the picture to a scratch directory and Decode returns the pixels.
 * The input points into the fixture, so the fixture has to stay alive until the save is done.
 */
#include "preview/preview_save.h"

#include "preview/preview_palette.h"
#include "preview/preview_render.h"
#include "preview_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stb/stb_image.h>

namespace {

struct Decoded {
    int width = 0;
    int height = 0;
    // stb allocates the buffer, so it has to be released with stbi_image_free rather than delete.
    std::unique_ptr<unsigned char, void (*)(void*)> pixels { nullptr, stbi_image_free };

    // Rows are packed, three bytes to a pixel and without padding: in a picture 300 wide, (2, 1)
    // starts at byte (300 + 2) * 3 = 906. The position is not checked against the size.
    Rgb At(int x, int y) const
    {
        const unsigned char* p = pixels.get()
            + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                  + static_cast<std::size_t>(x))
                * 3;
        return { p[0], p[1], p[2] };
    }
};

Decoded Decode(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    Decoded d;
    int channels = 0;
    // The final 3 makes stb deliver RGB whatever the file stores, which At relies on; channels
    // receives the file's own count.
    d.pixels.reset(stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<int>(bytes.size()), &d.width, &d.height, &channels, 3));
    // ASSERT_NE needs a function returning void, so a failed decode is recorded here and the tests
    // that read pixels assert on the pointer again.
    EXPECT_NE(d.pixels, nullptr) << stbi_failure_reason();
    return d;
}

// A small lumpy model: a grid of squares, some of which may be unmatched.
PreviewFixture Model(std::vector<int> unmatched, float unmatchedSize = 0.9f)
{
    PreviewFixture fixture;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const int n = j * 4 + i;
            bool found = std::find(unmatched.begin(), unmatched.end(), n) == unmatched.end();
            // Centres lie 1 apart, so squares of side 0.9 leave gaps of 0.1. Depth grows with i *
            // j, from 0 along the first row and column to 0.9 at the far corner.
            fixture.faces.push_back(Square(fixture, static_cast<float>(i), static_cast<float>(j),
                0.1f * static_cast<float>(i * j), found ? 0.9f : unmatchedSize, found));
            // Four coordinates are added for unmatched squares too, so those of cell n start at 4
            // * n: cell 5 has 20 to 23, spanning 0.25 to 0.45 both ways.
            const auto uv = static_cast<int32_t>(fixture.uvs.size());
            fixture.uvs.push_back(
                { 0.25f * static_cast<float>(i), 0.25f * static_cast<float>(j), 0 });
            fixture.uvs.push_back(
                { 0.25f * static_cast<float>(i) + 0.2f, 0.25f * static_cast<float>(j), 0 });
            fixture.uvs.push_back(
                { 0.25f * static_cast<float>(i) + 0.2f, 0.25f * static_cast<float>(j) + 0.2f, 0 });
            fixture.uvs.push_back(
                { 0.25f * static_cast<float>(i), 0.25f * static_cast<float>(j) + 0.2f, 0 });
            if (found)
                fixture.faces.back().uvs = { uv, uv + 1, uv + 2, uv + 3 };
        }
    }
    return fixture;
}

TEST(SavePreviewPng, DecodesToTheRequestedSizeWithRedExactlyWhenAFaceIsUnmatched)
{
    struct Case {
        const char* what;
        PreviewFixture fixture;
        int32_t width;
        int32_t height;
        bool red;
    };
    // The square of side 1e-5 is tiny beside a model about 4 units wide, yet it still has to leave
    // red in the picture.
    const Case cases[] = {
        { "all matched, default size", Model({}), kPreviewDefaultWidth, kPreviewDefaultHeight,
            false },
        { "one unmatched", Model({ 5 }), 300, 200, true },
        { "one unmatched, far below a pixel", Model({ 9 }, 1e-5f), 300, 200, true },
        { "all unmatched, smallest size",
            Model({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }), kPreviewMinSide,
            kPreviewMinSide, true },
        { "tall", Model({ 3 }), 90, 700, true },
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewInput input;
        c.fixture.Fill(input);
        // The same name serves each case, so every save after the first also overwrites a picture.
        const std::string path = dir.File("preview.png");
        ASSERT_TRUE(SavePreviewPng(input, path, c.width, c.height));
        const Decoded png = Decode(path);
        ASSERT_NE(png.pixels, nullptr);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        int32_t red = 0;
        for (int y = 0; y < png.height; ++y) {
            for (int x = 0; x < png.width; ++x)
                red += IsRed(png.At(x, y)) ? 1 : 0;
        }
        EXPECT_EQ(red > 0, c.red) << red << " red pixels";
    }
}

TEST(SavePreviewPng, TheFileHoldsExactlyThePictureDrawn)
{
    const PreviewFixture fixture = Model({ 2, 7 });
    PreviewInput input;
    fixture.Fill(input);
    // Drawn directly with the same size and background, as the reference for the saved file.
    PreviewImage image(400, 150, kBackground);
    RenderPreview(input, image);
    ScratchDir dir;
    ASSERT_TRUE(SavePreviewPng(input, dir.File("p.png"), 400, 150));
    const Decoded png = Decode(dir.File("p.png"));
    ASSERT_NE(png.pixels, nullptr);
    // The sizes must agree before memcmp reads 180000 bytes from both buffers.
    ASSERT_EQ(png.width * png.height, 400 * 150);
    EXPECT_EQ(std::memcmp(png.pixels.get(), image.Data(), 400 * 150 * 3), 0);
}

TEST(SavePreviewPng, ReplacesAnOldFileAndFailsQuietlyWhereItCannotCreateOne)
{
    const PreviewFixture fixture = Model({});
    PreviewInput input;
    fixture.Fill(input);
    ScratchDir dir;
    // These bytes are no PNG, so a decoded width of 64 proves that the old content is gone.
    WriteBytes(dir.File("old.png"), "not a picture");
    ASSERT_TRUE(SavePreviewPng(input, dir.File("old.png"), 64, 32));
    EXPECT_EQ(Decode(dir.File("old.png")).width, 64);
    EXPECT_FALSE(SavePreviewPng(input, dir.File("no/such/dir/p.png"), 64, 32));
}

} // namespace
