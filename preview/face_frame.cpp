/*
 * Measures the listed faces twice in one walk over their corners: as turned for the view, which
 * decides the zoom, and along the model's own axes, which decides the pan. Zoom and pan are reset
 * first, so each early return hands back the whole model with the turn kept.
 */
#include "preview/face_frame.h"

#include "preview/model_projection.h"
#include "preview/preview_render.h"

#include <algorithm>
#include <cmath>
#include <limits>

PreviewView FrameFaces(const PreviewInput& input, PreviewView view,
    const std::vector<int32_t>& faces, int32_t width, int32_t height)
{
    view.zoom = 1;
    view.panX = 0;
    view.panY = 0;
    view.panZ = 0;
    const PixelRect panel = ModelPanelRect(width, height);
    const int32_t viewWidth = panel.width / 2;
    const ModelBounds bounds = FiniteBounds(input.positions, input.positionCount);
    if (!bounds.Any() || viewWidth < 1)
        return view;
    const CViewProjection project(
        bounds, input.positions, input.positionCount, viewWidth, panel.height, false, view);

    constexpr double kInf = std::numeric_limits<double>::infinity();
    double low[2] = { kInf, kInf };
    double high[2] = { -kInf, -kInf };
    // Unlike low and high, these are taken from the unturned positions: they are the least and
    // greatest coordinate on each model axis, not depths.
    double near[3] = { kInf, kInf, kInf };
    double far[3] = { -kInf, -kInf, -kInf };
    const int32_t* start = input.faceStart.GetData();
    const PreviewCorner* corners = input.corners.GetData();
    for (const int32_t f : faces) {
        if (f < 0 || f >= input.FaceCount())
            continue;
        for (int32_t c = start[f]; c < start[f + 1]; ++c) {
            const int32_t v = corners[c].vertex;
            if (v < 0 || v >= input.positionCount)
                continue;
            const ObjVec3& p = input.positions[v];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                continue;
            double x = 0;
            double y = 0;
            project.Turned(p, x, y);
            const double xyz[3] = { p.x, p.y, p.z };
            for (int axis = 0; axis < 3; ++axis) {
                near[axis] = std::min(near[axis], xyz[axis]);
                far[axis] = std::max(far[axis], xyz[axis]);
            }
            low[0] = std::min(low[0], x);
            low[1] = std::min(low[1], y);
            high[0] = std::max(high[0], x);
            high[1] = std::max(high[1], y);
        }
    }
    // Without a finite corner low is still +infinity and high -infinity, so the test fails.
    if (!(low[0] <= high[0]))
        return view;
    double largest = 0;
    for (int axis = 0; axis < 3; ++axis)
        largest = std::max(largest, bounds.high[axis] - bounds.low[axis]);
    // With a model 48 units long this is 2, so a face 0.5 across is framed as if it were 2.
    const double least = largest / 24;
    const double across = std::max(high[0] - low[0], least);
    const double down = std::max(high[1] - low[1], least);
    const double margin = ViewMargin(viewWidth, panel.height);
    const double room = std::max(1.0, viewWidth - 2 * margin);
    const double roomDown = std::max(1.0, panel.height - 2 * margin);
    // Both extents are zero only when the model has no size; 0 then avoids the division and leads
    // to the return below.
    const double wanted = across > 0 && down > 0 ? std::min(room / across, roomDown / down) : 0;
    if (!(wanted > 0) || !std::isfinite(wanted))
        return view;
    // The wanted scale is pixels per model unit: 360 pixels of room for 2 units give 180, and with
    // a fitted scale of 9 that is zoom 20 before clamping.
    view.zoom = std::clamp(wanted / project.FittedScale(), kMinZoom, kMaxZoom);
    // The turn goes about the middle of the faces' box, which the views centre.
    view.panX = (near[0] + far[0]) / 2 - project.Centre()[0];
    view.panY = (near[1] + far[1]) / 2 - project.Centre()[1];
    view.panZ = (near[2] + far[2]) / 2 - project.Centre()[2];
    return view;
}
