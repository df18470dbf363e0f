/*
 * Draws one segment at a time onto a black image and counts the lit pixels. A pixel lit outside
 * the clip fails at once, and the count inside must match the table, so both clipping and coverage
 * are pinned.
 */
#include "preview/line_draw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DrawLine, StaysInItsClipAndCoversTheSegment)
{
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
        int32_t pixels; // drawn inside the clip (-1: at least one)
    };
    const double huge = 1e300;
    // Counts follow from the clip's columns and rows 2 to 11: the horizontal segment lights
    // columns 3 to 9, hence 7, and the diagonal lights 10 because its end at 12, 12 is already
    // outside.
    const Case cases[] = {
        { "within one pixel", 5.2, 5.2, 5.7, 5.9, 1 },
        { "horizontal, inside", 3.5, 4.5, 9.5, 4.5, 7 },
        { "vertical, through the whole clip", 6.5, -50, 6.5, 50, 10 },
        { "diagonal, corner to corner", 2, 2, 12, 12, 10 },
        { "huge, crossing the clip", -huge, 7.5, huge, 7.5, 10 },
        { "huge and slanted", -huge, -huge, huge, huge, -1 },
        { "entirely outside", -5, -5, -1, 20, 0 },
        { "not finite", NAN, 3, 5, 5, 0 },
        { "infinite", -INFINITY, 5, 5, 5, 0 },
    };
    const PixelRect clip = { 2, 2, 10, 10 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image leaves a two-pixel border round the clip, where stray pixels would show.
        PreviewImage image(14, 14, { 0, 0, 0 });
        DrawLine(image, clip, c.x0, c.y0, c.x1, c.y1, { 255, 255, 255 });
        int32_t inside = 0;
        for (int32_t y = 0; y < 14; ++y) {
            for (int32_t x = 0; x < 14; ++x) {
                const bool lit = image.Get(x, y).r != 0;
                const bool inClip = x >= 2 && x < 12 && y >= 2 && y < 12;
                EXPECT_FALSE(lit && !inClip) << "outside the clip: " << x << "," << y;
                inside += lit && inClip ? 1 : 0;
            }
        }
        if (c.pixels < 0)
            EXPECT_GE(inside, 1);
        else
            EXPECT_EQ(inside, c.pixels);
    }
}

} // namespace
