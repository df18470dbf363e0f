#include "preview/line_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    // Clipped first, so that a wild coordinate costs no more steps than the panel is wide.
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    double t0 = 0;
    double t1 = 1;
    const double right = static_cast<double>(clip.left) + clip.width;
    const double bottom = static_cast<double>(clip.top) + clip.height;
    if (!ClipAxis(x0, dx, clip.left, right, t0, t1) || !ClipAxis(y0, dy, clip.top, bottom, t0, t1))
        return;
    const double ax = x0 + t0 * dx;
    const double ay = y0 + t0 * dy;
    const double bx = x0 + t1 * dx;
    const double by = y0 + t1 * dy;

    const double steps = std::ceil(std::max(std::fabs(bx - ax), std::fabs(by - ay)));
    const auto count = static_cast<int32_t>(steps);
    const int32_t lastX = clip.left + clip.width - 1;
    const int32_t lastY = clip.top + clip.height - 1;
    for (int32_t i = 0; i <= count; ++i) {
        const double t = count == 0 ? 0 : static_cast<double>(i) / count;
        // A point on the clip's far border belongs to its last pixel.
        const auto x = std::min(static_cast<int32_t>(std::floor(ax + t * (bx - ax))), lastX);
        const auto y = std::min(static_cast<int32_t>(std::floor(ay + t * (by - ay))), lastY);
        image.Put(std::max(x, clip.left), std::max(y, clip.top), colour);
    }
}
