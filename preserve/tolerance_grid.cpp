#include "preserve/tolerance_grid.h"

#include <algorithm>
#include <limits>

namespace {

// Cells per tolerance at the least, and the most cells along any axis.
constexpr double kCellsPerTolerance = 16.0;
constexpr double kMaxCellsPerAxis = 1048576.0;
// Rounding of (x - origin) / cell is far below this, in cells, for any model that fits
// in a double.
constexpr double kRoundingSlack = 1e-6;

} // namespace

int32_t CPointGrid::CellOf(double t, int axis) const
{
    // Past one cell beyond the indexed points' range, nothing can be within a tolerance
    // (at most a sixteenth of a cell); this also keeps every cell number small.
    if (!(t >= -1.0 && t <= m_limit[axis] + 1.0))
        return -1;
    return static_cast<int32_t>(std::floor(t)) + 2;
}

bool CPointGrid::Build(
    const ObjPoint* points, int32_t count, double tolerance, const CStageMeter& meter)
{
    m_tolerance = tolerance;
    m_starts.RemoveAll();
    m_entries.RemoveAll();
    if (count <= 0)
        return true;

    double low[3] = { points[0].x, points[0].y, points[0].z };
    double high[3] = { low[0], low[1], low[2] };
    for (int32_t i = 1; i < count; ++i) {
        const double c[3] = { points[i].x, points[i].y, points[i].z };
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], c[axis]);
            high[axis] = std::max(high[axis], c[axis]);
        }
    }
    double extent = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        m_origin[axis] = low[axis];
        extent = std::max(extent, high[axis] - low[axis]);
    }
    if (!std::isfinite(extent))
        extent = std::numeric_limits<double>::max();
    double cell = std::max(kCellsPerTolerance * tolerance, extent / kMaxCellsPerAxis);
    if (!(cell > 0.0) || !std::isfinite(cell))
        cell = cell > 0.0 ? std::numeric_limits<double>::max() : 1.0;
    m_inverseCell = 1.0 / cell;
    for (int axis = 0; axis < 3; ++axis)
        m_limit[axis] = (high[axis] - low[axis]) * m_inverseCell;
    m_margin = tolerance * m_inverseCell + kRoundingSlack;

    int bits = 1;
    while (bits < 31 && (int64_t { 1 } << bits) < count)
        ++bits;
    m_mask = (uint64_t { 1 } << bits) - 1;
    const int32_t buckets = int32_t { 1 } << bits;

    const auto bucketOf = [&](const ObjPoint& p) {
        return Bucket(CellOf((p.x - m_origin[0]) * m_inverseCell, 0),
            CellOf((p.y - m_origin[1]) * m_inverseCell, 1),
            CellOf((p.z - m_origin[2]) * m_inverseCell, 2));
    };
    // Each point's bucket, worked out once for both passes.
    CArray<uint32_t> bucketOfPoint;
    bucketOfPoint.SetSizeForOverwrite(count);
    uint32_t* pointBuckets = bucketOfPoint.GetData();
    m_starts.SetSize(buckets + 1);
    int32_t* starts = m_starts.GetData();
    if (!MeteredChunks(count, meter.Span(0.0, 0.3), [&](int32_t first, int32_t last) {
            for (int32_t i = first; i < last; ++i)
                pointBuckets[i] = bucketOf(points[i]);
        }))
        return false;
    // Points of a file numbered its own way land all over both arrays: where they land
    // is asked for some points ahead.
    constexpr int32_t kAhead = 16;
    if (!MeteredChunks(count, meter.Span(0.3, 0.6), [&](int32_t first, int32_t last) {
            for (int32_t i = first; i < last; ++i) {
                if (i + kAhead < count)
                    Prefetch(starts + pointBuckets[i + kAhead] + 1);
                ++starts[pointBuckets[i] + 1];
            }
        }))
        return false;
    for (int32_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    m_entries.SetSizeForOverwrite(count);
    GridPoint* entries = m_entries.GetData();
    // Filled from the back, so that each bucket lists its points in index order.
    if (!MeteredChunksBackwards(count, meter.Span(0.6, 1.0), [&](int32_t first, int32_t last) {
            for (int32_t i = last - 1; i >= first; --i) {
                if (i >= 2 * kAhead)
                    Prefetch(starts + pointBuckets[i - 2 * kAhead] + 1);
                if (i >= kAhead)
                    Prefetch(entries + starts[pointBuckets[i - kAhead] + 1] - 1);
                entries[--starts[pointBuckets[i] + 1]] = { points[i], i, 0 };
            }
        }))
        return false;
    // starts[b + 1] now holds where bucket b begins.
    for (int32_t b = 0; b < buckets; ++b)
        starts[b] = starts[b + 1];
    starts[buckets] = count;
    return true;
}
