/*
 * Draws a UV layout into one rectangle of a picture. A pass over the coordinates finds the whole
 * tiles they reach, and those tiles are fitted into the rectangle as one scale and two offsets.
 * The grid and then the face edges go through that same mapping, so they line up, with the edges
 * on top. A texture index outside the coordinate list costs the edges that touch it, not the whole
 * face.
 */
#include "preview/uv_panel.h"

#include "framework/prefetch.h"
#include "preview/line_draw.h"
#include "preview/preview_palette.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds outwards to a whole tile: 1.2 gives 1 as a lower bound and 2 as an upper one. The clamp
// comes before the cast, since converting a double outside int32_t's range is undefined. The value
// must not be NaN, which would pass through the clamp.
int32_t TileBound(float value, bool upper)
{
    const double bound = upper ? std::ceil(double { value }) : std::floor(double { value });
    return static_cast<int32_t>(std::clamp(bound, double { -kMaxTiles }, double { kMaxTiles }));
}

// Maps UV units to picture pixels: the tiles fitted into the panel, v upwards.
struct UvFrame {
    double left;
    double bottom;
    double scale;
    UvTiles tiles;

    double X(double u) const { return left + (u - tiles.u0) * scale; }
    double Y(double v) const { return bottom - (v - tiles.v0) * scale; }
};

// The smaller ratio keeps tiles square, and the slack on the other axis is split evenly. In a 500
// x 500 panel the margin is 20: one tile gets scale 460, two tiles side by side get 230 and are
// centred in height.
UvFrame FitTiles(const UvTiles& tiles, PixelRect rect)
{
    const double margin = std::max(2.0, 0.04 * std::min(rect.width, rect.height));
    // At least one pixel, so that a tiny panel still gives a positive scale.
    const double width = std::max(1.0, rect.width - 2 * margin);
    const double height = std::max(1.0, rect.height - 2 * margin);
    const double across = tiles.u1 - tiles.u0;
    const double down = tiles.v1 - tiles.v0;
    const double scale = std::min(width / across, height / down);
    UvFrame frame;
    frame.scale = scale;
    frame.tiles = tiles;
    frame.left = rect.left + (rect.width - across * scale) / 2;
    frame.bottom = rect.top + (rect.height + down * scale) / 2;
    return frame;
}

void DrawGrid(PreviewImage& image, PixelRect rect, const UvFrame& frame)
{
    const UvTiles& t = frame.tiles;
    // Tenths only where they stay apart enough to read.
    const int32_t steps = frame.scale >= 80 ? 10 : 1;
    // Dividing a whole count keeps rounding errors from adding up: tiles 0 to 2 in tenths run i
    // from 0 to 20.
    for (int32_t i = t.u0 * steps; i <= t.u1 * steps; ++i) {
        const double x = frame.X(static_cast<double>(i) / steps);
        DrawLine(image, rect, x, frame.Y(t.v0), x, frame.Y(t.v1), kGridLine);
    }
    for (int32_t i = t.v0 * steps; i <= t.v1 * steps; ++i) {
        const double y = frame.Y(static_cast<double>(i) / steps);
        DrawLine(image, rect, frame.X(t.u0), y, frame.X(t.u1), y, kGridLine);
    }
    for (int32_t u = t.u0; u <= t.u1; ++u)
        DrawLine(image, rect, frame.X(u), frame.Y(t.v0), frame.X(u), frame.Y(t.v1), kTileOutline);
    for (int32_t v = t.v0; v <= t.v1; ++v)
        DrawLine(image, rect, frame.X(t.u0), frame.Y(v), frame.X(t.u1), frame.Y(v), kTileOutline);
}

} // namespace

UvTiles UvTileRange(const ObjVec3* uvs, int32_t count)
{
    // Starting from one full tile keeps the range non-empty even without usable coordinates;
    // FitTiles divides by its size.
    UvTiles tiles = { 0, 1, 0, 1 };
    for (int32_t i = 0; i < count; ++i) {
        const float u = uvs[i].x;
        const float v = uvs[i].y;
        if (!std::isfinite(u) || !std::isfinite(v))
            continue;
        tiles.u0 = std::min(tiles.u0, TileBound(u, false));
        tiles.u1 = std::max(tiles.u1, TileBound(u, true));
        tiles.v0 = std::min(tiles.v0, TileBound(v, false));
        tiles.v1 = std::max(tiles.v1, TileBound(v, true));
    }
    return tiles;
}

void DrawUvPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect)
{
    const UvFrame frame = FitTiles(UvTileRange(input.uvs, input.uvCount), rect);
    DrawGrid(image, rect, frame);

    const int32_t* start = input.faceStart.GetData();
    const PreviewCorner* corners = input.corners.GetData();
    const ObjVec3* uvs = input.uvs;
    const int32_t uvCount = input.uvCount;
    const int32_t faceCount = input.FaceCount();
    // Texture indices are numbered in the UV package's own order, so the coordinates are
    // read all over the list; they are asked for a few faces ahead.
    for (int32_t f = 0; f < faceCount; ++f) {
        if (f + kLookAhead < faceCount) {
            // The check above keeps the highest index read at faceCount, the entry that closes the
            // last face.
            for (int32_t c = start[f + kLookAhead]; c < start[f + kLookAhead + 1]; ++c) {
                if (corners[c].uv >= 0 && corners[c].uv < uvCount)
                    Prefetch(uvs + corners[c].uv);
            }
        }
        const int32_t first = start[f];
        const int32_t end = start[f + 1];
        // One corner has no edge. Two corners draw their edge twice, once each way.
        if (end - first < 2)
            continue;
        // Each edge runs from the previous corner to this one, closing at the first.
        int32_t previous = corners[end - 1].uv;
        bool hasPrevious = previous >= 0 && previous < uvCount;
        double previousX = hasPrevious ? frame.X(uvs[previous].x) : 0;
        double previousY = hasPrevious ? frame.Y(uvs[previous].y) : 0;
        for (int32_t c = first; c < end; ++c) {
            const int32_t uv = corners[c].uv;
            const bool has = uv >= 0 && uv < uvCount;
            const double x = has ? frame.X(uvs[uv].x) : 0;
            const double y = has ? frame.Y(uvs[uv].y) : 0;
            if (has && hasPrevious)
                DrawLine(image, rect, previousX, previousY, x, y, kUvEdge);
            // An unusable corner breaks the chain: the edges on both its sides are skipped, and
            // its placeholder 0 is never drawn.
            hasPrevious = has;
            previousX = x;
            previousY = y;
        }
    }
}
