/*
 * Draws triangles, polygons and single points into one rectangle of the picture. All go through
 * the same depth test, where larger is nearer and the earlier colour stays on a tie, so hiding
 * carries across calls until the depth is cleared.
 */
#include "preview/raster.h"

#include <limits>

RasterView::RasterView(PreviewImage& image, PixelRect rect)
    : m_image(image)
    , m_rect(rect)
{
    // Subtracting from the image size, once left and top are known not to be negative, avoids the
    // overflow that left + width could cause.
    if (rect.width < 1 || rect.height < 1 || rect.left < 0 || rect.top < 0
        || rect.width > image.Width() - rect.left || rect.height > image.Height() - rect.top)
        AfxThrowInvalidArgException();
    const int32_t pixels = rect.width * rect.height;
    m_depth.Reserve(pixels);
    for (int32_t i = 0; i < pixels; ++i)
        m_depth.Add(-std::numeric_limits<float>::infinity());
}

void RasterView::ClearDepth()
{
    std::fill_n(m_depth.GetData(), m_depth.GetCount(), -std::numeric_limits<float>::infinity());
}

bool RasterView::FillTriangle(
    const RasterPoint& a, const RasterPoint& b, const RasterPoint& c, Rgb colour)
{
    return RasterizeTriangle(a, b, c, m_rect.width, m_rect.height,
        [&](int32_t x, int32_t y, float depth) { Put(x, y, depth, colour); });
}

bool RasterView::FillPolygon(const RasterPoint* points, int32_t count, Rgb colour)
{
    return m_polygon.Rasterize(points, count, m_rect.width, m_rect.height,
        [&](int32_t x, int32_t y, float depth) { Put(x, y, depth, colour); });
}

void RasterView::FillPoint(const RasterPoint& p, Rgb colour)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::isnan(p.depth))
        return;
    // Clamped while still a double, as a far point may not fit an int32_t: in a view 100 wide,
    // 250.7 lands on 99 and -3.2 on 0.
    const double x
        = std::clamp(std::floor(double { p.x }), 0.0, static_cast<double>(m_rect.width - 1));
    const double y
        = std::clamp(std::floor(double { p.y }), 0.0, static_cast<double>(m_rect.height - 1));
    Put(static_cast<int32_t>(x), static_cast<int32_t>(y), p.depth, colour);
}
