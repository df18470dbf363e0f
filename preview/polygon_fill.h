// Our polygon fill: one pass down the rows with an edge table and an active edge list, for
// faces of many corners. A fan of triangles from one corner would cost each triangle its
// bounding box, about the polygon's area per corner; this costs the polygon's pixels, its
// corners log corners for the table, and one step per row each edge crosses. It also takes
// the polygon's own area where a fan would not: a face concave as seen (a hexagon near the
// silhouette, say) had its notches covered by the fan's triangles, and now shows what lies
// behind them.
#pragma once

#include "preview/raster_point.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Scratch for filling polygons one after another without allocating each time. Not
// shared between threads.
class CPolygonFill {
public:
    // Calls visit(x, y, depth) once for every pixel of a width x height view whose centre
    // the polygon's edges wind around (the nonzero rule), and returns whether it took any.
    // A centre exactly on an edge is decided by the edge test and tie rule of
    // RasterizeTriangle, the polygon read in the turning of its signed area: a convex
    // polygon takes exactly the pixels its fan of triangles takes (where the edge values
    // round alike, as they do on coarse grids). The depth is interpolated along the edges
    // to the row and then across the span, which is the polygon's plane where it is flat.
    // A polygon with a point that is not finite, or of fewer than 3 points, takes none.
    template <class Visit>
    bool Rasterize(
        const RasterPoint* points, int32_t count, int32_t width, int32_t height, Visit&& visit)
    {
        return RasterizeRows(points, count, width, height, 0, height, visit);
    }
    // The same for the rows [fromRow, endRow) only, each decided as the whole view does.
    template <class Visit>
    bool RasterizeRows(const RasterPoint* points, int32_t count, int32_t width, int32_t height,
        int32_t fromRow, int32_t endRow, Visit&& visit);

private:
    struct Edge {
        RasterPoint u;
        RasterPoint v;
        int32_t firstRow;
        int32_t lastRow;
        bool upward; // v above u: the polygon lies to its right
    };
    struct Crossing {
        int32_t pixel; // the first pixel to the right of the edge on this row
        int32_t winding; // +1 or -1 from that pixel on
        double x;
        double depth;
    };

    // The edge test of RasterizeTriangle, read as "this pixel lies past the edge".
    static bool Past(const Edge& e, int32_t x, double py)
    {
        const double w = raster_detail::EdgeValue(e.u, e.v, x + 0.5, py);
        return e.upward ? w >= 0 : w <= 0;
    }

    static Crossing Cross(const Edge& e, double py, int32_t width)
    {
        const double t = (py - e.u.y) / (double { e.v.y } - e.u.y);
        const double x = e.u.x + t * (double { e.v.x } - e.u.x);
        const double depth = e.u.depth + t * (double { e.v.depth } - e.u.depth);
        // Rounding may put the estimate a pixel off; the edge test has the last word.
        auto pixel
            = static_cast<int32_t>(std::clamp(std::ceil(x - 0.5), 0.0, static_cast<double>(width)));
        while (pixel > 0 && Past(e, pixel - 1, py))
            --pixel;
        while (pixel < width && !Past(e, pixel, py))
            ++pixel;
        return { pixel, e.upward ? 1 : -1, x, depth };
    }

    std::vector<Edge> m_edges;
    std::vector<std::size_t> m_active;
    std::vector<Crossing> m_crossings;
};

template <class Visit>
bool CPolygonFill::RasterizeRows(const RasterPoint* points, int32_t count, int32_t width,
    int32_t height, int32_t fromRow, int32_t endRow, Visit&& visit)
{
    if (count < 3 || width < 1 || height < 1)
        return false;
    double area = 0;
    for (int32_t i = 0; i < count; ++i) {
        const RasterPoint& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.depth))
            return false;
        const RasterPoint& q = points[i + 1 < count ? i + 1 : 0];
        area += double { p.x } * q.y - double { q.x } * p.y;
    }
    // Read clockwise on the screen (y down), as the triangle fill reads each triangle.
    const bool reverse = area < 0;

    m_edges.clear();
    for (int32_t i = 0; i < count; ++i) {
        RasterPoint u = points[i];
        RasterPoint v = points[i + 1 < count ? i + 1 : 0];
        if (reverse)
            std::swap(u, v);
        if (u.y == v.y)
            continue; // a horizontal edge is decided by its neighbours' rows
        // Rows whose centre lies in [top, bottom): a vertex's row goes to the edge below it.
        const double top = std::min(u.y, v.y);
        const double bottom = std::max(u.y, v.y);
        const double firstRow = std::max(std::ceil(top - 0.5), 0.0);
        const double lastRow
            = std::min(std::ceil(bottom - 0.5) - 1, static_cast<double>(height) - 1);
        if (!(firstRow <= lastRow))
            continue;
        m_edges.push_back(
            { u, v, static_cast<int32_t>(firstRow), static_cast<int32_t>(lastRow), v.y < u.y });
    }
    if (m_edges.empty())
        return false;
    std::sort(m_edges.begin(), m_edges.end(),
        [](const Edge& a, const Edge& b) { return a.firstRow < b.firstRow; });

    m_active.clear();
    bool took = false;
    std::size_t next = 0;
    const int32_t stop = std::min(height, endRow);
    for (int32_t row = std::max(m_edges[0].firstRow, fromRow); row < stop;) {
        for (; next < m_edges.size() && m_edges[next].firstRow <= row; ++next)
            m_active.push_back(next);
        m_active.erase(std::remove_if(m_active.begin(), m_active.end(),
                           [&](std::size_t e) { return m_edges[e].lastRow < row; }),
            m_active.end());
        if (m_active.empty()) {
            if (next == m_edges.size())
                break;
            row = std::max(m_edges[next].firstRow, row);
            continue;
        }

        const double py = row + 0.5;
        m_crossings.clear();
        for (const std::size_t e : m_active)
            m_crossings.push_back(Cross(m_edges[e], py, width));
        std::sort(m_crossings.begin(), m_crossings.end(),
            [](const Crossing& a, const Crossing& b) { return a.pixel < b.pixel; });
        int32_t winding = 0;
        for (std::size_t i = 0; i + 1 < m_crossings.size(); ++i) {
            const Crossing& from = m_crossings[i];
            const Crossing& to = m_crossings[i + 1];
            winding += from.winding;
            if (winding == 0 || from.pixel == to.pixel)
                continue;
            const double run = to.x - from.x;
            const double slope = run > 0 ? (to.depth - from.depth) / run : 0;
            for (int32_t x = from.pixel; x < to.pixel; ++x) {
                const double along = std::clamp(x + 0.5 - from.x, 0.0, std::max(run, 0.0));
                visit(x, row, static_cast<float>(from.depth + along * slope));
            }
            took = true;
        }
        ++row;
    }
    return took;
}
