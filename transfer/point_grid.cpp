#include "transfer/point_grid.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace {

// Cells per tolerance at the least, and the most cells along any axis.
constexpr double kCellsPerTolerance = 16.0;
constexpr double kMaxCellsPerAxis = 1048576.0;
// A cell (in half units) is at least this, so that its inverse is finite, and at most the
// largest double, so that it is at least the tolerance.
constexpr double kMinCell = 0x1p-1000;
constexpr double kMaxCell = std::numeric_limits<double>::max();
// Rounding of (x/2 - origin/2) / cell is far below this, in cells, for any model that
// fits in a double.
constexpr double kRoundingSlack = 1e-6;
// Buckets of up to this many points find the points they share a spot with by comparing
// each with the spots found so far; larger ones (a collapsed mesh, a pile of loose
// vertices) are sorted.
constexpr int32_t kSmallBucket = 8;

bool IsFinite(const ObjPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool SamePoint(const ObjPoint& a, const ObjPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

int32_t CPointGrid::CellOf(double t, int axis) const
{
    // Past one cell beyond the indexed points' range, nothing can be within a tolerance
    // (at most half a cell); this also keeps every cell number small.
    if (!(t >= -1.0 && t <= m_limit[axis] + 1.0))
        return -1;
    return static_cast<int32_t>(std::floor(t)) + 2;
}

void CPointGrid::Build(const ObjPoint* points, int32_t count, double tolerance)
{
    assert(tolerance >= 0.0 && std::isfinite(tolerance));
    m_tolerance = tolerance;
    m_starts.RemoveAll();
    m_entries.RemoveAll();
    m_spotOf.SetSizeForOverwrite(count);
    int32_t* spotOf = m_spotOf.GetData();

    // Each half coordinate and every difference of two of them is finite.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double low[3] = { kInfinity, kInfinity, kInfinity };
    double high[3] = { -kInfinity, -kInfinity, -kInfinity };
    int32_t finite = 0;
    for (int32_t i = 0; i < count; ++i) {
        spotOf[i] = IsFinite(points[i]) ? 0 : kNoSpot;
        if (spotOf[i] == kNoSpot)
            continue;
        const double c[3] = { points[i].x * 0.5, points[i].y * 0.5, points[i].z * 0.5 };
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], c[axis]);
            high[axis] = std::max(high[axis], c[axis]);
        }
        ++finite;
    }
    if (finite == 0)
        return;
    double extent = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        m_halfOrigin[axis] = low[axis];
        extent = std::max(extent, high[axis] - low[axis]);
    }
    const double halfTolerance = tolerance * 0.5;
    const double cell
        = std::clamp(std::max(kCellsPerTolerance * halfTolerance, extent / kMaxCellsPerAxis),
            kMinCell, kMaxCell);
    m_inverseCell = 1.0 / cell;
    for (int axis = 0; axis < 3; ++axis)
        m_limit[axis] = (high[axis] - low[axis]) * m_inverseCell;
    m_margin = halfTolerance * m_inverseCell + kRoundingSlack;

    int bits = 1;
    while (bits < 31 && (int64_t { 1 } << bits) < finite)
        ++bits;
    m_mask = (uint64_t { 1 } << bits) - 1;
    const int32_t buckets = int32_t { 1 } << bits;

    // Each point's bucket, worked out once for both passes (spotOf marks the points that
    // have none).
    CArray<uint32_t> bucketOfPoint;
    bucketOfPoint.SetSizeForOverwrite(count);
    uint32_t* pointBuckets = bucketOfPoint.GetData();
    m_starts.SetSize(buckets + 1);
    int32_t* starts = m_starts.GetData();
    for (int32_t i = 0; i < count; ++i) {
        if (spotOf[i] == kNoSpot)
            continue;
        const ObjPoint& p = points[i];
        pointBuckets[i]
            = Bucket(CellOf(Cells(p.x, 0), 0), CellOf(Cells(p.y, 1), 1), CellOf(Cells(p.z, 2), 2));
    }
    // Points of a file numbered its own way land all over both arrays: where they land
    // is asked for some points ahead.
    constexpr int32_t kAhead = 16;
    for (int32_t i = 0; i < count; ++i) {
        if (i + kAhead < count && spotOf[i + kAhead] != kNoSpot)
            Prefetch(starts + pointBuckets[i + kAhead] + 1);
        if (spotOf[i] != kNoSpot)
            ++starts[pointBuckets[i] + 1];
    }
    for (int32_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    CArray<int32_t> orderOfPoints;
    orderOfPoints.SetSizeForOverwrite(finite);
    int32_t* order = orderOfPoints.GetData();
    // Filled from the back, so that each bucket lists its points in index order.
    for (int32_t i = count - 1; i >= 0; --i) {
        if (i >= 2 * kAhead && spotOf[i - 2 * kAhead] != kNoSpot)
            Prefetch(starts + pointBuckets[i - 2 * kAhead] + 1);
        if (i >= kAhead && spotOf[i - kAhead] != kNoSpot)
            Prefetch(order + starts[pointBuckets[i - kAhead] + 1] - 1);
        if (spotOf[i] != kNoSpot)
            order[--starts[pointBuckets[i] + 1]] = i;
    }
    bucketOfPoint.RemoveAll();

    // starts[b + 1] now holds where bucket b's points begin in `order`; each bucket's
    // points become its spots, and starts[b] where they begin in the entries.
    m_entries.SetSizeForOverwrite(finite);
    GridSpot* entries = m_entries.GetData();
    int32_t spots = 0;
    for (int32_t b = 0; b < buckets; ++b) {
        const int32_t begin = starts[b + 1];
        const int32_t end = b + 1 < buckets ? starts[b + 2] : finite;
        starts[b] = spots;
        if (end - begin > kSmallBucket) {
            std::sort(order + begin, order + end, [&](int32_t i, int32_t j) {
                const ObjPoint& p = points[i];
                const ObjPoint& q = points[j];
                if (p.x != q.x)
                    return p.x < q.x;
                if (p.y != q.y)
                    return p.y < q.y;
                if (p.z != q.z)
                    return p.z < q.z;
                return i < j;
            });
            for (int32_t k = begin; k < end; ++k) {
                const int32_t i = order[k];
                if (k == begin || !SamePoint(points[i], entries[spots - 1].point))
                    entries[spots++] = { points[i], i, 0 };
                spotOf[i] = entries[spots - 1].spot;
            }
            continue;
        }
        const int32_t first = spots;
        for (int32_t k = begin; k < end; ++k) {
            const int32_t i = order[k];
            int32_t e = first;
            while (e < spots && !SamePoint(points[i], entries[e].point))
                ++e;
            if (e == spots)
                entries[spots++] = { points[i], i, 0 };
            spotOf[i] = entries[e].spot;
        }
    }
    starts[buckets] = spots;
}
