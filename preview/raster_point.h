// Our fill rule, shared by the triangle and the polygon fills: an edge-function test at
// pixel centres over a float depth buffer.
//
// Fill rule. View coordinates run x to the right and y downwards; pixel (x, y) is the
// square [x, x + 1) x [y, y + 1) and is sampled at its centre (x + 0.5, y + 0.5). A pixel
// belongs to a triangle when its centre lies strictly inside, or exactly on a top edge (a
// horizontal edge with the triangle below it) or a left edge (an edge with the triangle
// to its right). Triangles that share an edge therefore never both take a pixel on it,
// and leave no pixel out between them; a triangle of zero area takes no pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// A projected point: view coordinates and a depth, larger being nearer the viewer.
struct RasterPoint {
    float x;
    float y;
    float depth;
};

namespace raster_detail {

// Edge from u to v of a triangle whose corners run a, b, c with a positive EdgeValue(a,
// b, c) (clockwise on the screen, y being down).
inline bool TopOrLeft(const RasterPoint& u, const RasterPoint& v)
{
    return v.y < u.y || (v.y == u.y && v.x > u.x);
}

// Twice the signed area of (u, v, p): positive when p lies to the right of u -> v.
inline double EdgeValue(const RasterPoint& u, const RasterPoint& v, double px, double py)
{
    return (double { v.x } - u.x) * (py - u.y) - (double { v.y } - u.y) * (px - u.x);
}

// First and last pixel whose centre lies in [low, high], cut to [0, size).
inline bool PixelSpan(double low, double high, int32_t size, int32_t& first, int32_t& last)
{
    const double from = std::max(std::ceil(low - 0.5), 0.0);
    const double to = std::min(std::floor(high - 0.5), static_cast<double>(size) - 1);
    if (!(from <= to))
        return false;
    first = static_cast<int32_t>(from);
    last = static_cast<int32_t>(to);
    return true;
}

} // namespace raster_detail
