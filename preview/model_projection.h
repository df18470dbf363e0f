// Model space to one view of the model panel, as the view settings (preview_view.h) turn,
// zoom and move it, and the light the faces take there.
#pragma once

#include "mesh/obj_mesh.h"
#include "preview/preview_view.h"
#include "preview/raster_point.h"

#include <cstdint>

// The box around the finite positions; low above high on every axis when there are none.
struct ModelBounds {
    double low[3];
    double high[3];

    bool Any() const { return low[0] <= high[0]; }
};

ModelBounds FiniteBounds(const ObjVec3* positions, int32_t count);

// The front view looks along -z with x to the right and y up, the back view is the front
// view turned half a turn about the vertical axis (x and depth change sign); both are
// orthographic. Unturned, each fits the box's x and y extents to the view; turned, twice
// the farthest a sample of the positions reaches from the box's centre along the view's
// axes, which changes smoothly with the angles. The zoom multiplies that scale; the pan
// moves the point at the view's centre, which the model turns about.
// Positions sampled for a turned view's fit.
inline constexpr int32_t kFitSamples = 1 << 16;

class CViewProjection {
public:
    // `bounds` are those of the `count` positions.
    CViewProjection(const ModelBounds& bounds, const ObjVec3* positions, int32_t count,
        int32_t width, int32_t height, bool back, const PreviewView& view);

    RasterPoint operator()(const ObjVec3& p) const;

    // The turned model's coordinates of `p` along the front view's right and up, from the
    // box's centre, before any scale or pan.
    void Turned(const ObjVec3& p, double& x, double& y) const;
    // The box's centre.
    const double* Centre() const { return m_centre; }

    // Light from over the viewer's left shoulder, on both sides of every face, for a
    // model-space normal (any length); 0 to 1, and 1 for a normal of no length.
    double Light(const double normal[3]) const;

    // The fitted scale, before the zoom, in pixels per model unit.
    double FittedScale() const { return m_fitted; }

private:
    bool m_bTurned;
    double m_side; // 1 front, -1 back
    double m_turn[3][3];
    double m_centre[3];
    double m_fitted;
    double m_scale;
    double m_centreX;
    double m_centreY;
    double m_modelX;
    double m_modelY;
    double m_pivot[3];
};

// The room a view leaves around the model, in pixels, for a view of that size.
double ViewMargin(int32_t width, int32_t height);

// `view` with the point at the views' centre moved by `right` and `up` model units along
// the front view's right and up, as the view is turned.
void MoveView(PreviewView& view, double right, double up);
