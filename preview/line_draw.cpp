#include "preview/line_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Liang-Barsky: narrows [t0, t1] to where p + t * d stays within [low, high].
bool ClipAxis(double p, double d, double low, double high, double& t0, double& t1)
{
    if (d == 0)
        return p >= low && p <= high;
    double enter = (low - p) / d;
    double leave = (high - p) / d;
    if (enter > leave)
        std::swap(enter, leave);
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
    return t0 <= t1;
}

} // namespace

void DrawLine(
    PreviewImage& image, PixelRect clip, double x0, double y0, double x1, double y1, Rgb colour)
{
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
        const double dx = x1 - x0;
        const double dy = y1 - y0;
        double t0 = 0;
        double t1 = 1;
        if (!ClipAxis(x0, dx, left, right, t0, t1) || !ClipAxis(y0, dy, top, bottom, t0, t1))
            return;
        x1 = x0 + t1 * dx;
        y1 = y0 + t1 * dy;
        x0 += t0 * dx;
        y0 += t0 * dy;
    }
    const int32_t lastX = clip.left + clip.width - 1;
    const int32_t lastY = clip.top + clip.height - 1;
    // A point on the clip's far border belongs to its last pixel.
    auto pixelX = [&](double x) { return std::clamp(static_cast<int32_t>(x), clip.left, lastX); };
    auto pixelY = [&](double y) { return std::clamp(static_cast<int32_t>(y), clip.top, lastY); };
    const int32_t firstX = pixelX(x0);
    const int32_t firstY = pixelY(y0);
    const int32_t lastPixelX = pixelX(x1);
    const int32_t lastPixelY = pixelY(y1);
    // Ends in the same or neighbouring pixels: nothing lies between them.
    if (std::abs(lastPixelX - firstX) <= 1 && std::abs(lastPixelY - firstY) <= 1) {
        image.Put(firstX, firstY, colour);
        image.Put(lastPixelX, lastPixelY, colour);
        return;
    }
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const auto steps = static_cast<int32_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    const double stepX = dx / steps;
    const double stepY = dy / steps;
    for (int32_t i = 0; i <= steps; ++i)
        image.Put(pixelX(x0 + i * stepX), pixelY(y0 + i * stepY), colour);
}
