#include "preview/model_panel.h"

#include "framework/prefetch.h"
#include "framework/thread_count.h"
#include "preview/face_bins.h"
#include "preview/model_projection.h"
#include "preview/preview_palette.h"
#include "preview/raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A marked pixel stands alone when its 9 x 9 holds few marked pixels; its ring reaches 5
// pixels out. A band draws this many rows more on each side, so that both are decided
// there as over the whole view.
constexpr int32_t kIsolationReach = 4;
constexpr int32_t kRingReach = 5;
constexpr int32_t kOverlap = kIsolationReach + kRingReach;
// Rings lie from 3 to 5 pixels out (squared distances), a gap of the surface between them
// and the dot.
constexpr int32_t kRingInner = 9;
constexpr int32_t kRingOuter = 25;
// Bands of fewer rows cost more in overlap and in walks over the faces than they share.
constexpr int32_t kMinBandRows = 32;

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

// Where a face that takes no pixel centre takes its pixel: the centre of its corners, each
// first brought onto the view. A corner beyond the float range is infinite and lies on the
// view's edge in its direction; a coordinate that is not a number says nothing and is left
// out (false when nothing is left).
bool CentrePixel(const std::vector<RasterPoint>& points, int32_t width, int32_t height, int32_t& x,
    int32_t& y, float& depth)
{
    constexpr double kFar = std::numeric_limits<float>::max();
    double sum[3] = { 0, 0, 0 };
    int32_t used = 0;
    for (const RasterPoint& p : points) {
        if (std::isnan(p.x) || std::isnan(p.y))
            continue;
        sum[0] += std::clamp(double { p.x }, 0.0, static_cast<double>(width));
        sum[1] += std::clamp(double { p.y }, 0.0, static_cast<double>(height));
        sum[2] += std::isnan(p.depth) ? -kFar : std::clamp(double { p.depth }, -kFar, kFar);
        ++used;
    }
    if (used == 0)
        return false;
    const auto n = static_cast<double>(used);
    const auto cx = static_cast<float>(sum[0] / n);
    const auto cy = static_cast<float>(sum[1] / n);
    depth = static_cast<float>(sum[2] / n);
    if (!std::isfinite(cx) || !std::isfinite(cy) || std::isnan(depth))
        return false;
    x = static_cast<int32_t>(
        std::clamp(std::floor(double { cx }), 0.0, static_cast<double>(width - 1)));
    y = static_cast<int32_t>(
        std::clamp(std::floor(double { cy }), 0.0, static_cast<double>(height - 1)));
    return true;
}

// Fills the face's rows [firstRow, endRow): triangles and quads as a fan from the first
// corner, as they always have been; a face of more corners by scanlines, which costs its
// pixels once rather than about its area for every corner.
template <class Visit>
bool FillFace(CPolygonFill& polygon, const std::vector<RasterPoint>& points, int32_t width,
    int32_t height, int32_t firstRow, int32_t endRow, Visit&& visit)
{
    if (points.size() > 4)
        return polygon.RasterizeRows(points.data(), static_cast<int32_t>(points.size()), width,
            height, firstRow, endRow, visit);
    bool took = false;
    for (std::size_t c = 2; c < points.size(); ++c)
        took |= RasterizeTriangleRows(
            points[0], points[c - 1], points[c], width, height, firstRow, endRow, visit);
    return took;
}

// Positions are read in the faces' order, which jumps about the list; they are asked for a
// few faces ahead (f may be past the last face).
void PrefetchPositions(const PreviewInput& input, int32_t f)
{
    if (f >= input.FaceCount())
        return;
    const PreviewCorner* corners = input.corners.GetData();
    for (int32_t c = input.faceStart[f]; c < input.faceStart[f + 1]; ++c) {
        const int32_t v = corners[c].vertex;
        if (v >= 0 && v < input.positionCount)
            Prefetch(input.positions + v);
    }
}

// Whether a zoomed or moved view leaves out a face whose corners' box lies wholly outside it
// (an unmoved view keeps every face: its corners all lie in the view save those beyond
// the float range, which stand on its edge).
bool Cropped(const PreviewView& view)
{
    return view.Moved();
}

// Whether a box of view coordinates lies wholly outside a width x height view.
bool OutsideView(const float low[2], const float high[2], int32_t width, int32_t height)
{
    return high[0] < 0 || double { low[0] } > width || high[1] < 0 || double { low[1] } > height;
}

// The rows face f may mark in a view, by the rules of CBandDraw::Cover: the rows its box
// spans and one more on each side (where its centre may fall), or the rows its centre may
// fall on; false for a face not drawn at all, or one already counted. With `centres`, a face
// with UVs whose box holds no pixel centre is counted there, at its centre, and not
// handed to a band at all: it only counts, and that is most faces of a dense model. The
// counts are sums, the same in any order.
bool FaceRows(const PreviewInput& input, const CViewProjection& project, int32_t f, int32_t width,
    int32_t height, bool cropped, int32_t every, uint32_t* centres, int32_t& lo, int32_t& hi)
{
    thread_local std::vector<RasterPoint> points;
    points.clear();
    const bool unmatched = input.matched[f] == kPreviewUnmatched;
    if (!unmatched && every > 1 && f % every != 0)
        return false;
    const int32_t first = input.faceStart[f];
    const int32_t end = input.faceStart[f + 1];
    if (end == first || (!unmatched && end - first < 3))
        return false;
    const PreviewCorner* corners = input.corners.GetData();
    float low[2] = { 0, 0 };
    float high[2] = { 0, 0 };
    for (int32_t c = first; c < end; ++c) {
        const int32_t v = corners[c].vertex;
        if (v < 0 || v >= input.positionCount)
            return false;
        const RasterPoint p = project(input.positions[v]);
        points.push_back(p);
        if (c == first) {
            low[0] = high[0] = p.x;
            low[1] = high[1] = p.y;
            continue;
        }
        low[0] = std::min(low[0], p.x);
        low[1] = std::min(low[1], p.y);
        high[0] = std::max(high[0], p.x);
        high[1] = std::max(high[1], p.y);
    }
    if (cropped && OutsideView(low, high, width, height))
        return false;
    int32_t x0;
    int32_t x1;
    int32_t y0;
    int32_t y1;
    using raster_detail::PixelSpan;
    if (end - first >= 3 && PixelSpan(low[0], high[0], width, x0, x1)
        && PixelSpan(low[1], high[1], height, y0, y1)) {
        lo = std::max(0, y0 - 1);
        hi = std::min(height - 1, y1 + 1);
        return true;
    }
    if (centres != nullptr && !unmatched) {
        int32_t x = 0;
        int32_t y = 0;
        float depth = 0;
        if (CentrePixel(points, width, height, x, y, depth))
            std::atomic_ref<uint32_t>(
                centres[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                    + static_cast<std::size_t>(x)])
                .fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // The centre may fall anywhere its corners' rows, brought onto the view, reach; the
    // min and max pass a NaN over unless it comes first, and then every row is taken.
    if (std::isnan(low[1]) || std::isnan(high[1])) {
        lo = 0;
        hi = height - 1;
        return true;
    }
    const auto row = [height](double y) {
        const double onView = std::clamp(y, 0.0, static_cast<double>(height));
        return static_cast<int32_t>(
            std::clamp(std::floor(onView), 0.0, static_cast<double>(height - 1)));
    };
    lo = row(low[1]);
    hi = row(high[1]);
    return true;
}

// One band of one view: the faces drawn into its rows [first, end), which hold the rows
// it writes and enough around them for their rings, kept per pixel as the nearest surface,
// the nearest face without UVs, how many faces lie under it, how many of them without UVs,
// and whether a selected face does.
class CBandDraw {
public:
    CBandDraw(const PreviewInput& input, const CViewProjection& project, const uint32_t* centres,
        bool cropped, int32_t every, int32_t width, int32_t height, int32_t first, int32_t end)
        : m_input(input)
        , m_project(project)
        , m_centres(centres)
        , m_bCropped(cropped)
        , m_bSplat(every > 1)
        , m_every(every)
        , m_width(width)
        , m_height(height)
        , m_first(first)
        , m_end(end)
    {
        const auto pixels = static_cast<std::size_t>(end - first) * static_cast<std::size_t>(width);
        m_depth.assign(pixels, -std::numeric_limits<float>::infinity());
        m_surface.assign(pixels, kBackground);
        m_failDepth.assign(pixels, -std::numeric_limits<float>::infinity());
        m_failColour.assign(pixels, kBackground);
        m_all.assign(pixels, 0);
        m_failed.assign(pixels, 0);
        m_selected.assign(pixels, 0);
    }

    // The faces of the band's list, in ascending order.
    void DrawFaces(std::span<const int32_t> faces)
    {
        const int32_t* start = m_input.faceStart.GetData();
        const uint8_t* matched = m_input.matched.GetData();
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (i + kLookAhead < faces.size())
                PrefetchPositions(m_input, faces[i + kLookAhead]);
            const int32_t f = faces[i];
            const int32_t first = start[f];
            const int32_t end = start[f + 1];
            const bool unmatched = matched[f] == kPreviewUnmatched;
            // A single band's list holds every face, those a coarse picture leaves out too.
            if (!unmatched && m_every > 1 && f % m_every != 0)
                continue;
            if (end == first || (!unmatched && end - first < 3) || !Gather(first, end))
                continue;
            // The light only for a face that lands in the band.
            bool lit = false;
            Rgb colour {};
            const auto shade = [&] {
                if (lit)
                    return;
                double normal[3];
                FaceNormal(m_input, first, end, normal);
                const double light = m_project.Light(normal);
                colour = unmatched                        ? ShadedRed(light)
                    : matched[f] == kPreviewMatchedByMesh ? ShadedTeal(light)
                                                          : ShadedGrey(light);
                lit = true;
            };
            Cover([&](int32_t x, int32_t y, float depth, bool centre) {
                const std::size_t at = At(x, y);
                ++m_all[at];
                if (unmatched) {
                    ++m_failed[at];
                    shade();
                    if (depth > m_failDepth[at]) {
                        m_failDepth[at] = depth;
                        m_failColour[at] = colour;
                    }
                } else if (!centre || m_bSplat) {
                    shade();
                    if (depth > m_depth[at]) {
                        m_depth[at] = depth;
                        m_surface[at] = colour;
                    }
                }
            });
        }
    }

    void DrawSelected(const std::vector<int32_t>& selected)
    {
        const int32_t* start = m_input.faceStart.GetData();
        for (const int32_t f : selected) {
            if (f < 0 || f >= m_input.FaceCount())
                continue;
            if (start[f] == start[f + 1] || !Gather(start[f], start[f + 1]))
                continue;
            Cover([&](int32_t x, int32_t y, float, bool) { m_selected[At(x, y)] = 1; });
        }
    }

    // Writes the band's own rows [ownFirst, ownEnd) into the picture at (left, top).
    void Compose(PreviewImage& image, int32_t left, int32_t top, int32_t ownFirst, int32_t ownEnd)
    {
        const int32_t from = std::max(m_first, ownFirst - kRingReach);
        const int32_t to = std::min(m_end, ownEnd + kRingReach);
        const std::vector<uint8_t> failRing
            = Rings(from, to, ownFirst, ownEnd, [&](std::size_t at) { return m_failed[at] > 0; });
        const std::vector<uint8_t> selectRing = Rings(
            from, to, ownFirst, ownEnd, [&](std::size_t at) { return m_selected[at] != 0; });
        for (int32_t y = ownFirst; y < ownEnd; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                const std::size_t at = At(x, y);
                const std::size_t own
                    = static_cast<std::size_t>(y - ownFirst) * static_cast<std::size_t>(m_width)
                    + static_cast<std::size_t>(x);
                bool any = m_depth[at] > -std::numeric_limits<float>::infinity();
                Rgb c = m_surface[at];
                if (m_failed[at] > 0) {
                    const uint32_t counted = m_centres != nullptr
                        ? m_centres[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)
                            + static_cast<std::size_t>(x)]
                        : 0;
                    const double share = static_cast<double>(m_failed[at]) / (m_all[at] + counted);
                    // 1: the dot of a face standing alone, which is red whatever its share.
                    c = share >= 0.5 || failRing[own] == 1 ? m_failColour[at]
                                                           : TintedRose(c, share);
                    any = true;
                } else if (failRing[own] == 2) {
                    c = kFailureHalo;
                    any = true;
                }
                if (m_selected[at] != 0) {
                    c = kSelected;
                    any = true;
                } else if (selectRing[own] == 2) {
                    c = kSelectedHalo;
                    any = true;
                }
                if (any)
                    image.Put(left + x, top + y, c);
            }
        }
    }

private:
    std::size_t At(int32_t x, int32_t y) const
    {
        return static_cast<std::size_t>(y - m_first) * static_cast<std::size_t>(m_width)
            + static_cast<std::size_t>(x);
    }

    // The face's projected corners; false when one lies outside the positions.
    bool Gather(int32_t first, int32_t end)
    {
        const PreviewCorner* corners = m_input.corners.GetData();
        m_points.clear();
        for (int32_t c = first; c < end; ++c) {
            const int32_t v = corners[c].vertex;
            if (v < 0 || v >= m_input.positionCount)
                return false;
            // Projected again wherever needed: a kept copy would cost as much memory as
            // the positions, and reading it as much as reading them.
            m_points.push_back(m_project(m_input.positions[v]));
        }
        return true;
    }

    // Calls take(x, y, depth, centre) for each pixel of the band the face in m_points
    // stands for: those it takes, or the one at its centre when it takes none anywhere in
    // the view.
    template <class Take> void Cover(Take&& take)
    {
        using raster_detail::PixelSpan;
        float low[2] = { m_points[0].x, m_points[0].y };
        float high[2] = { low[0], low[1] };
        for (const RasterPoint& p : m_points) {
            low[0] = std::min(low[0], p.x);
            low[1] = std::min(low[1], p.y);
            high[0] = std::max(high[0], p.x);
            high[1] = std::max(high[1], p.y);
        }
        if (m_bCropped && OutsideView(low, high, m_width, m_height))
            return;
        int32_t x0;
        int32_t x1;
        int32_t y0 = 0;
        int32_t y1 = -1;
        const bool anyPixel = m_points.size() >= 3 && PixelSpan(low[0], high[0], m_width, x0, x1)
            && PixelSpan(low[1], high[1], m_height, y0, y1);
        // The centre lies within a row of the rows the box spans.
        if (anyPixel && (y1 + 1 < m_first || y0 - 1 >= m_end))
            return;
        bool took = false;
        if (anyPixel) {
            took = FillFace(m_polygon, m_points, m_width, m_height, m_first, m_end,
                [&](int32_t x, int32_t y, float depth) { take(x, y, depth, false); });
            // A face reaching past the band may take its pixels elsewhere.
            if (!took && (y0 < m_first || y1 >= m_end))
                took = FillFace(m_polygon, m_points, m_width, m_height, 0, m_height,
                    [](int32_t, int32_t, float) {});
        }
        if (took)
            return;
        int32_t x = 0;
        int32_t y = 0;
        float depth = 0;
        if (CentrePixel(m_points, m_width, m_height, x, y, depth) && y >= m_first && y < m_end)
            take(x, y, depth, true);
    }

    // Per pixel of the own rows: 1 where a marked pixel stands alone, 2 on the ring around
    // one (and not marked itself), else 0. Marks are read over [from - reach, to + reach).
    template <class Marked>
    std::vector<uint8_t> Rings(
        int32_t from, int32_t to, int32_t ownFirst, int32_t ownEnd, Marked&& marked) const
    {
        std::vector<uint8_t> ring(
            static_cast<std::size_t>(ownEnd - ownFirst) * static_cast<std::size_t>(m_width), 0);
        for (int32_t y = from; y < to; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                if (!marked(At(x, y)))
                    continue;
                int32_t count = 0;
                const int32_t top = std::max(m_first, y - kIsolationReach);
                const int32_t bottom = std::min(m_end - 1, y + kIsolationReach);
                const int32_t left = std::max(0, x - kIsolationReach);
                const int32_t right = std::min(m_width - 1, x + kIsolationReach);
                for (int32_t v = top; v <= bottom && count <= kIsolatedMarks; ++v) {
                    for (int32_t u = left; u <= right; ++u)
                        count += marked(At(u, v)) ? 1 : 0;
                }
                if (count > kIsolatedMarks)
                    continue;
                for (int32_t v = std::max(ownFirst, y - kRingReach);
                     v <= std::min(ownEnd - 1, y + kRingReach); ++v) {
                    for (int32_t u = std::max(0, x - kRingReach);
                         u <= std::min(m_width - 1, x + kRingReach); ++u) {
                        const int32_t d = (u - x) * (u - x) + (v - y) * (v - y);
                        uint8_t& r = ring[static_cast<std::size_t>(v - ownFirst)
                                * static_cast<std::size_t>(m_width)
                            + static_cast<std::size_t>(u)];
                        if (d == 0)
                            r = 1;
                        else if (d >= kRingInner && d <= kRingOuter && r == 0 && !marked(At(u, v)))
                            r = 2;
                    }
                }
            }
        }
        // A pixel next to a marked one is no ring, even where another dot's ring reaches it.
        for (int32_t y = from; y < to; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                if (!marked(At(x, y)))
                    continue;
                for (int32_t v = std::max(ownFirst, y - 1); v <= std::min(ownEnd - 1, y + 1); ++v) {
                    for (int32_t u = std::max(0, x - 1); u <= std::min(m_width - 1, x + 1); ++u) {
                        uint8_t& r = ring[static_cast<std::size_t>(v - ownFirst)
                                * static_cast<std::size_t>(m_width)
                            + static_cast<std::size_t>(u)];
                        if (r == 2)
                            r = 0;
                    }
                }
            }
        }
        return ring;
    }

    const PreviewInput& m_input;
    const CViewProjection& m_project;
    // Per pixel of the whole view, the faces counted at their centre (FaceRows), or null.
    const uint32_t* m_centres;
    bool m_bCropped;
    // Faces with UVs that take no pixel centre colour the pixel at their centre, and only
    // one in m_every of them is drawn (PreviewView::coarseEvery).
    bool m_bSplat;
    int32_t m_every;
    int32_t m_width;
    int32_t m_height;
    int32_t m_first;
    int32_t m_end;
    std::vector<float> m_depth;
    std::vector<Rgb> m_surface;
    std::vector<float> m_failDepth;
    std::vector<Rgb> m_failColour;
    std::vector<uint32_t> m_all;
    std::vector<uint32_t> m_failed;
    std::vector<uint8_t> m_selected;
    std::vector<RasterPoint> m_points;
    CPolygonFill m_polygon;
};

} // namespace

void DrawModelPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect,
    const PreviewView& view, CChunkPool& pool, ModelPanelScratch* scratch)
{
    if (rect.width < 2 || rect.height < 1 || rect.left < 0 || rect.top < 0
        || rect.width > image.Width() - rect.left || rect.height > image.Height() - rect.top)
        AfxThrowInvalidArgException();
    ModelPanelScratch own;
    ModelPanelScratch& kept = scratch != nullptr ? *scratch : own;
    const ModelBounds bounds = FiniteBounds(input.positions, input.positionCount);
    const int32_t frontWidth = rect.width / 2;
    const PixelRect views[2] = {
        { rect.left, rect.top, frontWidth, rect.height },
        { rect.left + frontWidth, rect.top, rect.width - frontWidth, rect.height },
    };
    const CViewProjection projections[2] = {
        CViewProjection(bounds, input.positions, input.positionCount, views[0].width,
            views[0].height, false, view),
        CViewProjection(bounds, input.positions, input.positionCount, views[1].width,
            views[1].height, true, view),
    };
    // A band for every thread, each of a few rows at least (a band draws its rings' rows
    // beside its own, so that more would cost more than they share out); each band
    // walks only the faces that reach it. One view after the other, each on every core,
    // so that one sorting into bands serves both.
    const int32_t wanted = pool.Threads();
    const int32_t bands = std::clamp(rect.height / kMinBandRows, 1, std::max(1, wanted));
    const bool cropped = Cropped(view);
    CFaceBins& bins = kept.bins;
    for (int side = 0; side < 2; ++side) {
        const PixelRect& r = views[side];
        const CViewProjection& project = projections[side];
        // Faces standing for their centre only count there, while the faces are sorted
        // into bands; a coarse picture colours their pixel too, and draws them in bands.
        uint32_t* centres = nullptr;
        if (view.coarseEvery <= 1) {
            kept.centres.assign(
                static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height), 0);
            centres = kept.centres.data();
        }
        bins.Build(pool, input.FaceCount(), r.height, std::min(bands, r.height), kOverlap,
            [&](int32_t f, int32_t& lo, int32_t& hi) {
                PrefetchPositions(input, f + kLookAhead);
                return FaceRows(input, project, f, r.width, r.height, cropped, view.coarseEvery,
                    centres, lo, hi);
            });
        pool.Run(bins.Bands(), [&](int band) {
            const int32_t ownFirst = bins.First(band);
            const int32_t ownEnd = bins.End(band);
            if (ownFirst == ownEnd)
                return;
            CBandDraw draw(input, project, centres, cropped, view.coarseEvery, r.width, r.height,
                std::max(0, ownFirst - kOverlap), std::min(r.height, ownEnd + kOverlap));
            draw.DrawFaces(bins.Faces(band));
            draw.DrawSelected(view.selected);
            draw.Compose(image, r.left, r.top, ownFirst, ownEnd);
        });
    }
}

void DrawModelPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect)
{
    CChunkPool pool(ThreadCount());
    DrawModelPanel(input, image, rect, PreviewView {}, pool);
}
