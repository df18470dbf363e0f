/*
 * Turns model positions into pixel coordinates plus depth for a front or back view, and face
 * normals into a light value. The finite box of the positions comes first, and the constructor
 * derives the rotation, centre, scale and pivot from it once. The projection and the light then
 * only read that state, so a changed view needs a new projection object. Moving a view edits its
 * pan alone, which a later constructor picks up.
 */
#include "preview/model_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

// A position with even one coordinate that is not finite is left out whole. With none left the box
// stays inverted, low at +infinity and high at -infinity.
ModelBounds FiniteBounds(const ObjVec3* positions, int32_t count)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    ModelBounds b = { { kInf, kInf, kInf }, { -kInf, -kInf, -kInf } };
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

// A twentieth of the shorter side, at least 2 pixels: 400 x 300 gives 15, 30 x 30 gives 2.
double ViewMargin(int32_t width, int32_t height)
{
    return std::max(2.0, 0.05 * std::min(width, height));
}

CViewProjection::CViewProjection(const ModelBounds& b, const ObjVec3* positions, int32_t count,
    int32_t width, int32_t height, bool back, const PreviewView& view)
    : m_bTurned(view.Turned())
    , m_side(back ? -1.0 : 1.0)
{
    // Yaw about the vertical axis first, then pitch about the horizontal one.
    const double cy = std::cos(view.yaw);
    const double sy = std::sin(view.yaw);
    const double cp = std::cos(view.pitch);
    const double sp = std::sin(view.pitch);
    const double turn[3][3] = {
        { cy, 0, sy },
        { sp * sy, cp, -sp * cy },
        { -cp * sy, sp, cp * cy },
    };
    // Rows are the view's right, up and depth axes. They are orthonormal, so the same matrix turns
    // normals, and its transpose leads back to model space.
    std::copy(&turn[0][0], &turn[0][0] + 9, &m_turn[0][0]);
    const bool any = b.Any();
    for (int axis = 0; axis < 3; ++axis)
        m_centre[axis] = any ? (b.low[axis] + b.high[axis]) / 2 : 0;

    double across = b.high[0] - b.low[0];
    double down = b.high[1] - b.low[1];
    if (m_bTurned && any) {
        // Twice the farthest a sample of the positions lies from the box's centre along
        // each axis of the turned view: as the box's extents unturned, and a round model
        // keeps its size while it turns (the box's corners would shrink it).
        double reach[2] = { 0, 0 };
        // Integer division keeps the step at 1 until count reaches twice kFitSamples. With larger
        // steps an outlying position may be missed and project into the margin or beyond.
        const int32_t step = std::max<int32_t>(1, count / kFitSamples);
        for (int32_t i = 0; i < count; i += step) {
            const ObjVec3& q = positions[i];
            // An infinite position would make the reach infinite and the scale 0.
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
                continue;
            const double p[3] = { q.x - m_centre[0], q.y - m_centre[1], q.z - m_centre[2] };
            for (int axis = 0; axis < 2; ++axis)
                reach[axis] = std::max(reach[axis],
                    std::fabs(
                        m_turn[axis][0] * p[0] + m_turn[axis][1] * p[1] + m_turn[axis][2] * p[2]));
        }
        across = 2 * reach[0];
        down = 2 * reach[1];
    }
    const double margin = ViewMargin(width, height);
    const double room = std::max(1.0, width - 2 * margin);
    const double roomDown = std::max(1.0, height - 2 * margin);
    // The tighter direction decides: a 2 x 3 model in 400 x 300 has 370 x 270 of room, so min(185,
    // 90) = 90 pixels per unit. A flat direction sets no limit; a single point or an inverted box
    // leaves infinity, replaced by 1 below.
    double scale = std::min(across > 0 ? room / across : std::numeric_limits<double>::infinity(),
        down > 0 ? roomDown / down : std::numeric_limits<double>::infinity());
    if (!std::isfinite(scale))
        scale = 1;
    m_fitted = scale;
    m_scale = scale * view.zoom;
    m_centreX = width / 2.0;
    m_centreY = height / 2.0;
    // The pan is in model units and moves the point shown at the view's centre; the fit above
    // ignores it.
    m_pivot[0] = m_centre[0] + view.panX;
    m_pivot[1] = m_centre[1] + view.panY;
    m_pivot[2] = m_centre[2] + view.panZ;
    // The turned path subtracts the pivot before rotating, so a second offset here would shift the
    // model twice.
    if (m_bTurned) {
        m_modelX = 0;
        m_modelY = 0;
    } else {
        m_modelX = (any ? m_centre[0] : 0) + view.panX;
        m_modelY = (any ? m_centre[1] : 0) + view.panY;
    }
}

// Offset from the box's centre along the view's right and up axes, before pan, scale and the back
// view's mirroring.
void CViewProjection::Turned(const ObjVec3& p, double& x, double& y) const
{
    const double d[3] = { p.x - m_centre[0], p.y - m_centre[1], p.z - m_centre[2] };
    if (!m_bTurned) {
        x = d[0];
        y = d[1];
        return;
    }
    x = m_turn[0][0] * d[0] + m_turn[0][1] * d[1] + m_turn[0][2] * d[2];
    y = m_turn[1][0] * d[0] + m_turn[1][1] * d[1] + m_turn[1][2] * d[2];
}

RasterPoint CViewProjection::operator()(const ObjVec3& p) const
{
    // The back view negates x and depth together, a half turn about the vertical axis, so larger
    // depth is nearer in both views. Y is subtracted because rows grow downwards.
    if (!m_bTurned) {
        // Finite positions lie in the fitted box, so these stay within a few view widths
        // (times the zoom).
        return { static_cast<float>(m_centreX + m_side * (p.x - m_modelX) * m_scale),
            static_cast<float>(m_centreY - (p.y - m_modelY) * m_scale),
            static_cast<float>(m_side * p.z) };
    }
    // Depth is measured from the pivot here but from the model's origin above, so depths compare
    // only within one projection. An infinite y times the zero in the first row makes x NaN.
    const double d[3] = { p.x - m_pivot[0], p.y - m_pivot[1], p.z - m_pivot[2] };
    const double x = m_turn[0][0] * d[0] + m_turn[0][1] * d[1] + m_turn[0][2] * d[2];
    const double y = m_turn[1][0] * d[0] + m_turn[1][1] * d[1] + m_turn[1][2] * d[2];
    const double z = m_turn[2][0] * d[0] + m_turn[2][1] * d[1] + m_turn[2][2] * d[2];
    return { static_cast<float>(m_centreX + m_side * (x - m_modelX) * m_scale),
        static_cast<float>(m_centreY - (y - m_modelY) * m_scale), static_cast<float>(m_side * z) };
}

void MoveView(PreviewView& view, double right, double up)
{
    // The turn's rows are the view's right, up and depth in model space.
    const double cy = std::cos(view.yaw);
    const double sy = std::sin(view.yaw);
    const double cp = std::cos(view.pitch);
    const double sp = std::sin(view.pitch);
    // Adds right times the first row and up times the second. At yaw 90 degrees and pitch 0,
    // moving right by 1 adds 1 to panZ.
    view.panX += right * cy;
    view.panY += up * cp;
    view.panZ += right * sy - up * sp * cy;
    // The upper row's x is sp * sy.
    view.panX += up * sp * sy;
}

double CViewProjection::Light(const double normal[3]) const
{
    constexpr double kX = -0.40;
    constexpr double kY = 0.50;
    constexpr double kZ = 0.768;
    const double length
        = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Also catches a NaN length; a face without area gets full light.
    if (!(length > 0))
        return 1;
    double dot;
    if (!m_bTurned) {
        dot = m_side * normal[0] * kX + normal[1] * kY + m_side * normal[2] * kZ;
    } else {
        double n[3];
        for (int axis = 0; axis < 3; ++axis)
            n[axis] = m_turn[axis][0] * normal[0] + m_turn[axis][1] * normal[1]
                + m_turn[axis][2] * normal[2];
        dot = m_side * n[0] * kX + n[1] * kY + m_side * n[2] * kZ;
    }
    // The absolute value lights both windings alike: normal (0, 0, 2) unturned gives 1.536 / 2 =
    // 0.768. With 1.0 as first argument, min also returns 1 for a NaN quotient.
    return std::min(1.0, std::fabs(dot) / length);
}
