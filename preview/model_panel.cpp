#include "preview/model_panel.h"

#include "framework/prefetch.h"
#include "framework/side_task.h"
#include "preview/preview_palette.h"
#include "preview/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Bounds {
    double low[3];
    double high[3];
};

Bounds FiniteBounds(const ObjVec3* positions, int32_t count)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Bounds b = { { kInf, kInf, kInf }, { -kInf, -kInf, -kInf } };
    for (int32_t i = 0; i < count; ++i) {
        const ObjVec3& p = positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        const double xyz[3] = { p.x, p.y, p.z };
        for (int axis = 0; axis < 3; ++axis) {
            b.low[axis] = std::min(b.low[axis], xyz[axis]);
            b.high[axis] = std::max(b.high[axis], xyz[axis]);
        }
    }
    return b;
}

// Model space to one view. The back view is the front view turned half a turn about the
// vertical axis: x and depth change sign.
struct ViewProjection {
    double side; // 1 front, -1 back
    double scale;
    double centreX;
    double centreY;
    double modelX;
    double modelY;

    RasterPoint operator()(double x, double y, double z) const
    {
        // Finite positions lie in the fitted box, so these stay within a few view widths.
        return { static_cast<float>(centreX + side * (x - modelX) * scale),
            static_cast<float>(centreY - (y - modelY) * scale), static_cast<float>(side * z) };
    }
    RasterPoint operator()(const ObjVec3& p) const { return (*this)(p.x, p.y, p.z); }
};

ViewProjection FitView(const Bounds& b, int32_t width, int32_t height, bool back)
{
    const double margin = std::max(2.0, 0.05 * std::min(width, height));
    const double room = std::max(1.0, width - 2 * margin);
    const double roomDown = std::max(1.0, height - 2 * margin);
    const double across = b.high[0] - b.low[0];
    const double down = b.high[1] - b.low[1];
    double scale = std::min(across > 0 ? room / across : std::numeric_limits<double>::infinity(),
        down > 0 ? roomDown / down : std::numeric_limits<double>::infinity());
    if (!std::isfinite(scale))
        scale = 1;
    const bool any = b.low[0] <= b.high[0];
    return { back ? -1.0 : 1.0, scale, width / 2.0, height / 2.0,
        any ? (b.low[0] + b.high[0]) / 2 : 0, any ? (b.low[1] + b.high[1]) / 2 : 0 };
}

// A face's corners projected into one view, with the pixels their bounding box spans.
class ProjectedFace {
public:
    // False when a corner lies outside the positions.
    bool Project(const PreviewInput& input, const ViewProjection& project, int32_t first,
        int32_t end, int32_t width, int32_t height)
    {
        const PreviewCorner* corners = input.corners.GetData();
        m_width = width;
        m_height = height;
        m_points.clear();
        for (int32_t c = first; c < end; ++c) {
            const int32_t v = corners[c].vertex;
            if (v < 0 || v >= input.positionCount)
                return false;
            m_points.push_back(project(input.positions[v]));
        }
        float low[2] = { m_points[0].x, m_points[0].y };
        float high[2] = { low[0], low[1] };
        for (const RasterPoint& p : m_points) {
            low[0] = std::min(low[0], p.x);
            low[1] = std::min(low[1], p.y);
            high[0] = std::max(high[0], p.x);
            high[1] = std::max(high[1], p.y);
        }
        int32_t first0;
        int32_t last0;
        m_anyPixel = raster_detail::PixelSpan(low[0], high[0], width, first0, last0)
            && raster_detail::PixelSpan(low[1], high[1], height, first0, last0);
        return true;
    }

    // Whether the box around the corners holds any pixel centre (else no pixel is taken).
    bool AnyPixel() const { return m_anyPixel; }

    // Fills the polygon; true when it took any pixel. Triangles and quads go as a fan from
    // the first corner, as they always have; a face of more corners goes by scanlines, which
    // costs its pixels once rather than about its area for every corner.
    bool Fill(RasterView& view, Rgb colour) const
    {
        if (m_points.size() > 4)
            return view.FillPolygon(m_points.data(), static_cast<int32_t>(m_points.size()), colour);
        bool took = false;
        for (std::size_t c = 2; c < m_points.size(); ++c)
            took |= view.FillTriangle(m_points[0], m_points[c - 1], m_points[c], colour);
        return took;
    }

    // Where a face too small (or too thin, or too far out) to take a pixel takes one: the
    // centre of its corners, each first brought onto the view. A corner beyond the float
    // range is infinite and lies on the view's edge in its direction; a coordinate that is
    // not a number says nothing and is left out (a face with nothing left takes none).
    RasterPoint Centre() const
    {
        constexpr double kFar = std::numeric_limits<float>::max();
        double sum[3] = { 0, 0, 0 };
        int32_t used = 0;
        for (const RasterPoint& p : m_points) {
            if (std::isnan(p.x) || std::isnan(p.y))
                continue;
            sum[0] += std::clamp(double { p.x }, 0.0, static_cast<double>(m_width));
            sum[1] += std::clamp(double { p.y }, 0.0, static_cast<double>(m_height));
            sum[2] += std::isnan(p.depth) ? -kFar : std::clamp(double { p.depth }, -kFar, kFar);
            ++used;
        }
        if (used == 0)
            return { NAN, NAN, NAN };
        const auto n = static_cast<double>(used);
        return { static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
            static_cast<float>(sum[2] / n) };
    }

private:
    std::vector<RasterPoint> m_points;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_anyPixel = false;
};

// Newell's normal of a face whose corners were checked (any polygon, any winding).
void FaceNormal(const PreviewInput& input, int32_t first, int32_t end, double normal[3])
{
    const PreviewCorner* corners = input.corners.GetData();
    normal[0] = normal[1] = normal[2] = 0;
    const ObjVec3* previous = &input.positions[corners[end - 1].vertex];
    for (int32_t c = first; c < end; ++c) {
        const ObjVec3* p = &input.positions[corners[c].vertex];
        normal[0] += (double { previous->y } - p->y) * (double { previous->z } + p->z);
        normal[1] += (double { previous->z } - p->z) * (double { previous->x } + p->x);
        normal[2] += (double { previous->x } - p->x) * (double { previous->y } + p->y);
        previous = p;
    }
}

// Light from over the viewer's left shoulder, on both sides of every face; 0 to 1.
double Light(const double normal[3], double side)
{
    constexpr double kX = -0.40;
    constexpr double kY = 0.50;
    constexpr double kZ = 0.768;
    const double length
        = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(length > 0))
        return 1;
    const double dot = side * normal[0] * kX + normal[1] * kY + side * normal[2] * kZ;
    return std::min(1.0, std::fabs(dot) / length);
}

// Positions are read in the faces' order, which jumps about the list; they are asked for a
// few faces ahead.
void PrefetchFace(const PreviewInput& input, int32_t f)
{
    if (f + kLookAhead >= input.FaceCount())
        return;
    const int32_t* start = input.faceStart.GetData();
    const PreviewCorner* corners = input.corners.GetData();
    for (int32_t c = start[f + kLookAhead]; c < start[f + kLookAhead + 1]; ++c) {
        if (corners[c].vertex >= 0 && corners[c].vertex < input.positionCount)
            Prefetch(input.positions + corners[c].vertex);
    }
}

void DrawView(
    const PreviewInput& input, PreviewImage& image, PixelRect rect, const Bounds& bounds, bool back)
{
    RasterView view(image, rect);
    const ViewProjection project = FitView(bounds, rect.width, rect.height, back);
    const int32_t* start = input.faceStart.GetData();
    const uint8_t* matched = input.matched.GetData();
    ProjectedFace face;
    double normal[3];

    for (int32_t f = 0, n = input.FaceCount(); f < n; ++f) {
        PrefetchFace(input, f);
        const int32_t first = start[f];
        const int32_t end = start[f + 1];
        if (!matched[f] || end - first < 3
            || !face.Project(input, project, first, end, rect.width, rect.height)
            || !face.AnyPixel())
            continue;
        FaceNormal(input, first, end, normal);
        const double light = Light(normal, project.side);
        face.Fill(
            view, matched[f] == kPreviewMatchedByMesh ? ShadedTeal(light) : ShadedGrey(light));
    }

    // Unmatched faces go over everything, with a depth test only among themselves.
    view.ClearDepth();
    for (int32_t f = 0, n = input.FaceCount(); f < n; ++f) {
        const int32_t first = start[f];
        const int32_t end = start[f + 1];
        if (matched[f] || end == first
            || !face.Project(input, project, first, end, rect.width, rect.height))
            continue;
        FaceNormal(input, first, end, normal);
        const Rgb colour = ShadedRed(Light(normal, project.side));
        if (!face.AnyPixel() || !face.Fill(view, colour))
            view.FillPoint(face.Centre(), colour);
    }
}

} // namespace

void DrawModelPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect)
{
    const Bounds bounds = FiniteBounds(input.positions, input.positionCount);
    const int32_t frontWidth = rect.width / 2;
    const PixelRect front = { rect.left, rect.top, frontWidth, rect.height };
    const PixelRect back
        = { rect.left + frontWidth, rect.top, rect.width - frontWidth, rect.height };
    // The views share nothing but the input, and each writes only its own half.
    CSideTask backView([&] { DrawView(input, image, back, bounds, true); });
    DrawView(input, image, front, bounds, false);
    backView.Rethrow();
}
