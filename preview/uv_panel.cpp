#include "preview/uv_panel.h"

#include "framework/prefetch.h"
#include "framework/thread_count.h"
#include "preview/line_draw.h"
#include "preview/preview_palette.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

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

UvFrame FitTiles(const UvTiles& tiles, PixelRect rect, const PreviewView& view)
{
    const double margin = std::max(2.0, 0.04 * std::min(rect.width, rect.height));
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
    if (view.uvZoom != 1 || view.uvPanU != 0 || view.uvPanV != 0) {
        // The UV point at the panel's centre stays there, moved by the pan.
        const double zoomed = scale * view.uvZoom;
        const double centreU = tiles.u0 + across / 2 + view.uvPanU;
        const double centreV = tiles.v0 + down / 2 + view.uvPanV;
        frame.scale = zoomed;
        frame.left = rect.left + rect.width / 2.0 - (centreU - tiles.u0) * zoomed;
        frame.bottom = rect.top + rect.height / 2.0 + (centreV - tiles.v0) * zoomed;
    }
    return frame;
}

// Lines of one band: the rows [firstRow, endRow) of the picture.
struct BandLines {
    PreviewImage& image;
    PixelRect rect;
    int32_t firstRow;
    int32_t endRow;

    void operator()(double x0, double y0, double x1, double y1, Rgb colour) const
    {
        DrawLineRows(image, rect, firstRow, endRow, x0, y0, x1, y1, colour);
    }
};

void DrawGrid(const BandLines& line, const UvFrame& frame)
{
    const UvTiles& t = frame.tiles;
    // Tenths only where they stay apart enough to read.
    const int32_t steps = frame.scale >= 80 ? 10 : 1;
    for (int32_t i = t.u0 * steps; i <= t.u1 * steps; ++i) {
        const double x = frame.X(static_cast<double>(i) / steps);
        line(x, frame.Y(t.v0), x, frame.Y(t.v1), kGridLine);
    }
    for (int32_t i = t.v0 * steps; i <= t.v1 * steps; ++i) {
        const double y = frame.Y(static_cast<double>(i) / steps);
        line(frame.X(t.u0), y, frame.X(t.u1), y, kGridLine);
    }
    for (int32_t u = t.u0; u <= t.u1; ++u)
        line(frame.X(u), frame.Y(t.v0), frame.X(u), frame.Y(t.v1), kTileOutline);
    for (int32_t v = t.v0; v <= t.v1; ++v)
        line(frame.X(t.u0), frame.Y(v), frame.X(t.u1), frame.Y(v), kTileOutline);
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

namespace {

// The picture row a line's end lands on, as the line drawing puts it (an end outside moves
// onto the border); rows of a segment run between its ends' rows.
double LineRow(double y, PixelRect rect)
{
    return std::clamp(std::floor(y), static_cast<double>(rect.top),
        static_cast<double>(rect.top + rect.height - 1));
}

// Texture indices are numbered in the UV package's own order, so the coordinates are read
// all over the list; they are asked for a few faces ahead (f may be past the last face).
void PrefetchUvs(const PreviewInput& input, int32_t f)
{
    if (f >= input.FaceCount())
        return;
    for (int32_t c = input.faceStart[f]; c < input.faceStart[f + 1]; ++c) {
        const int32_t uv = input.corners[c].uv;
        if (uv >= 0 && uv < input.uvCount)
            Prefetch(input.uvs + uv);
    }
}

// The rows of the picture face f's edges may colour in the panel: between its corners'
// rows; false for a face without edges; every row when a corner's row is not a number.
bool UvFaceRows(const PreviewInput& input, const UvFrame& frame, PixelRect rect, int32_t f,
    int32_t& lo, int32_t& hi)
{
    const int32_t first = input.faceStart[f];
    const int32_t end = input.faceStart[f + 1];
    if (end - first < 2)
        return false;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    int32_t found = 0;
    for (int32_t c = first; c < end; ++c) {
        const int32_t uv = input.corners[c].uv;
        if (uv < 0 || uv >= input.uvCount)
            continue;
        const double row = LineRow(frame.Y(input.uvs[uv].y), rect);
        if (std::isnan(row)) {
            lo = 0;
            hi = rect.height - 1;
            return true;
        }
        low = std::min(low, row);
        high = std::max(high, row);
        ++found;
    }
    if (found < 2)
        return false;
    lo = static_cast<int32_t>(low) - rect.top;
    hi = static_cast<int32_t>(high) - rect.top;
    return true;
}

void DrawUvBand(const PreviewInput& input, const BandLines& line, const UvFrame& frame,
    std::span<const int32_t> faces)
{
    DrawGrid(line, frame);
    const PixelRect rect = line.rect;
    const double firstRow = line.firstRow;
    const double lastRow = line.endRow - 1;

    const int32_t* start = input.faceStart.GetData();
    const PreviewCorner* corners = input.corners.GetData();
    const ObjVec3* uvs = input.uvs;
    const int32_t uvCount = input.uvCount;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (i + kLookAhead < faces.size())
            PrefetchUvs(input, faces[i + kLookAhead]);
        const int32_t f = faces[i];
        const int32_t first = start[f];
        const int32_t end = start[f + 1];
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
            // Segments wholly above or below the band are passed over; a NaN is not.
            if (has && hasPrevious
                && !(LineRow(previousY, rect) < firstRow && LineRow(y, rect) < firstRow)
                && !(LineRow(previousY, rect) > lastRow && LineRow(y, rect) > lastRow))
                line(previousX, previousY, x, y, kUvEdge);
            hasPrevious = has;
            previousX = x;
            previousY = y;
        }
    }
}

} // namespace

void DrawUvPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect,
    const PreviewView& view, CChunkPool& pool, CFaceBins* bins)
{
    const UvFrame frame = FitTiles(UvTileRange(input.uvs, input.uvCount), rect, view);
    const int32_t wanted = pool.Threads() == 1 ? 1 : 2 * pool.Threads();
    const int32_t bands = std::clamp(rect.height / 16, 1, std::max(1, wanted));
    CFaceBins own;
    CFaceBins& bin = bins != nullptr ? *bins : own;
    bin.Build(
        pool, input.FaceCount(), rect.height, bands, 0, [&](int32_t f, int32_t& lo, int32_t& hi) {
            PrefetchUvs(input, f + kLookAhead);
            return UvFaceRows(input, frame, rect, f, lo, hi);
        });
    pool.Run(bands, [&](int band) {
        const int32_t first = rect.top + bin.First(band);
        const int32_t end = rect.top + bin.End(band);
        if (first < end)
            DrawUvBand(input, BandLines { image, rect, first, end }, frame, bin.Faces(band));
    });
}

void DrawUvPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect)
{
    CChunkPool pool(ThreadCount());
    DrawUvPanel(input, image, rect, PreviewView {}, pool);
}

double UvPanelScale(const PreviewInput& input, PixelRect rect, const PreviewView& view)
{
    return FitTiles(UvTileRange(input.uvs, input.uvCount), rect, view).scale;
}
