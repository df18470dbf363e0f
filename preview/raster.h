// Our triangle fill and the view it draws into (the fill rule: raster_point.h).
#pragma once

#include "framework/array.h"
#include "preview/polygon_fill.h"
#include "preview/preview_image.h"
#include "preview/raster_point.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

// Calls visit(x, y, depth) for every pixel of a width x height view that the triangle
// takes under the fill rule, with the depth interpolated at the pixel's centre. Returns
// whether it took any. Points that are not finite take none.
// The same for the rows [firstRow, endRow) of the view only (within [0, height)): each
// pixel there is decided exactly as the whole view decides it, so that horizontal bands
// drawn apart make the whole view's pixels.
template <class Visit>
bool RasterizeTriangleRows(RasterPoint a, RasterPoint b, RasterPoint c, int32_t width,
    int32_t height, int32_t firstRow, int32_t endRow, Visit&& visit)
{
    using namespace raster_detail;
    double area = EdgeValue(a, b, c.x, c.y);
    if (!std::isfinite(area) || area == 0)
        return false;
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    int32_t x0;
    int32_t x1;
    int32_t y0;
    int32_t y1;
    if (!PixelSpan(std::min({ a.x, b.x, c.x }), std::max({ a.x, b.x, c.x }), width, x0, x1)
        || !PixelSpan(std::min({ a.y, b.y, c.y }), std::max({ a.y, b.y, c.y }), height, y0, y1))
        return false;
    y0 = std::max(y0, firstRow);
    y1 = std::min(y1, endRow - 1);
    const bool inclusiveAB = TopOrLeft(a, b);
    const bool inclusiveBC = TopOrLeft(b, c);
    const bool inclusiveCA = TopOrLeft(c, a);
    const double depthScale = 1 / area;
    bool took = false;
    for (int32_t y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        for (int32_t x = x0; x <= x1; ++x) {
            const double px = x + 0.5;
            const double wAB = EdgeValue(a, b, px, py);
            const double wBC = EdgeValue(b, c, px, py);
            const double wCA = EdgeValue(c, a, px, py);
            if ((wAB > 0 || (wAB == 0 && inclusiveAB)) && (wBC > 0 || (wBC == 0 && inclusiveBC))
                && (wCA > 0 || (wCA == 0 && inclusiveCA))) {
                // Each corner weighs as much as the edge opposite it.
                const double depth = (wBC * a.depth + wCA * b.depth + wAB * c.depth) * depthScale;
                visit(x, y, static_cast<float>(depth));
                took = true;
            }
        }
    }
    return took;
}

template <class Visit>
bool RasterizeTriangle(
    RasterPoint a, RasterPoint b, RasterPoint c, int32_t width, int32_t height, Visit&& visit)
{
    return RasterizeTriangleRows(a, b, c, width, height, 0, height, visit);
}

// One view: a rectangle of the picture with a depth buffer of its own. Points are in the
// view's coordinates (0, 0 at its top left corner).
class RasterView {
public:
    RasterView(PreviewImage& image, PixelRect rect);

    int32_t Width() const { return m_rect.width; }
    int32_t Height() const { return m_rect.height; }

    // Everything far away again: what is drawn next goes over what is there.
    void ClearDepth();
    // Colours the pixels the triangle takes where it is nearer than what is there. True
    // when it took any pixel, hidden or not.
    bool FillTriangle(const RasterPoint& a, const RasterPoint& b, const RasterPoint& c, Rgb colour);
    // The same for a polygon of `count` points, filled by CPolygonFill.
    bool FillPolygon(const RasterPoint* points, int32_t count, Rgb colour);
    // Colours the pixel under `p`, or the nearest pixel of the view when `p` lies outside,
    // where it is nearer than what is there. Nothing for a point that is not finite.
    void FillPoint(const RasterPoint& p, Rgb colour);

private:
    void Put(int32_t x, int32_t y, float depth, Rgb colour)
    {
        float& nearest
            = m_depth.GetData()[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_rect.width)
                + static_cast<std::size_t>(x)];
        if (depth > nearest) {
            nearest = depth;
            m_image.Put(m_rect.left + x, m_rect.top + y, colour);
        }
    }

    PreviewImage& m_image;
    PixelRect m_rect;
    CArray<float> m_depth;
    CPolygonFill m_polygon;
};
