#include "preview/line_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

enum Outside : unsigned { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

struct Bounds {
    double left;
    double top;
    double right;
    double bottom;

    unsigned Code(double x, double y) const
    {
        return (x < left ? kLeft : 0u) | (x > right ? kRight : 0u) | (y < top ? kAbove : 0u)
            | (y > bottom ? kBelow : 0u);
    }
};

// Cohen-Sutherland: moves each end lying outside along the segment onto the border. The
// slopes are taken once from the whole segment, which keeps the direction of a very long
// one (a parameter along it would lose the clip's few pixels to rounding). False when
// the segment misses the bounds.
bool Clip(const Bounds& b, double& x0, double& y0, double& x1, double& y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    for (int pass = 0; pass < 8; ++pass) {
        const unsigned code0 = b.Code(x0, y0);
        const unsigned code1 = b.Code(x1, y1);
        if ((code0 | code1) == 0)
            break;
        if ((code0 & code1) != 0)
            return false;
        const unsigned code = code0 != 0 ? code0 : code1;
        double& x = code0 != 0 ? x0 : x1;
        double& y = code0 != 0 ? y0 : y1;
        // An end outside on one side while the other is not makes that axis's delta
        // non-zero.
        if ((code & (kLeft | kRight)) != 0) {
            const double edge = (code & kLeft) != 0 ? b.left : b.right;
            y += (edge - x) * (dy / dx);
            x = edge;
        } else {
            const double edge = (code & kAbove) != 0 ? b.top : b.bottom;
            x += (edge - y) * (dx / dy);
            y = edge;
        }
    }
    // A slope beyond the double range (a segment both near-vertical and astronomically
    // long) gives up rather than make up a direction.
    if (std::isnan(x0 + y0 + x1 + y1))
        return false;
    // Rounding may still leave an end a little outside.
    x0 = std::clamp(x0, b.left, b.right);
    x1 = std::clamp(x1, b.left, b.right);
    y0 = std::clamp(y0, b.top, b.bottom);
    y1 = std::clamp(y1, b.top, b.bottom);
    return true;
}

} // namespace

void DrawLine(
    PreviewImage& image, PixelRect clip, double x0, double y0, double x1, double y1, Rgb colour)
{
    DrawLineRows(image, clip, clip.top, clip.top + clip.height, x0, y0, x1, y1, colour);
}

void DrawLineRows(PreviewImage& image, PixelRect clip, int32_t firstRow, int32_t endRow, double x0,
    double y0, double x1, double y1, Rgb colour)
{
    const auto put = [&](int32_t x, int32_t y) {
        if (y >= firstRow && y < endRow)
            image.Put(x, y, colour);
    };
    const double left = clip.left;
    const double top = clip.top;
    const double right = left + clip.width;
    const double bottom = top + clip.height;
    // Most segments of a dense layout lie inside and within one pixel; only the others
    // are clipped (so that a wild coordinate costs no more steps than the panel is wide).
    if (!(x0 >= left && x0 < right && y0 >= top && y0 < bottom && x1 >= left && x1 < right
            && y1 >= top && y1 < bottom)) {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            return;
        if (!Clip({ left, top, right, bottom }, x0, y0, x1, y1))
            return;
    }
    // A point on the clip's far border belongs to its last pixel.
    const auto lastX = static_cast<double>(clip.left + clip.width - 1);
    const auto lastY = static_cast<double>(clip.top + clip.height - 1);
    auto pixelX = [&](double x) { return static_cast<int32_t>(std::min(x, lastX)); };
    auto pixelY = [&](double y) { return static_cast<int32_t>(std::min(y, lastY)); };
    const int32_t firstX = pixelX(x0);
    const int32_t firstY = pixelY(y0);
    const int32_t lastPixelX = pixelX(x1);
    const int32_t lastPixelY = pixelY(y1);
    // Ends in the same or neighbouring pixels: nothing lies between them.
    if (std::abs(lastPixelX - firstX) <= 1 && std::abs(lastPixelY - firstY) <= 1) {
        put(firstX, firstY);
        put(lastPixelX, lastPixelY);
        return;
    }
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const auto steps = static_cast<int32_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    const double stepX = dx / steps;
    const double stepY = dy / steps;
    for (int32_t i = 0; i <= steps; ++i)
        put(pixelX(std::max(x0 + i * stepX, left)), pixelY(std::max(y0 + i * stepY, top)));
}
