#include "preserve/tolerance_grid.h"

#include "common/counting_sort.h"
#include "common/pooled_chunks.h"
#include "framework/chunk_pool.h"
#include "preserve/range_gather.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <utility>
#include <vector>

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
// each with the bucket's spots found so far; larger ones (a collapsed mesh, a pile of
// loose vertices) are sorted first.
constexpr int32_t kSmallBucket = 8;

bool IsFinite(const ObjPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool SamePoint(const ObjPoint& a, const ObjPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Items listed under their keys (`keys[i]` in [0, keyCount)), each key's list in
// increasing item order, into `entries`; `starts` (keyCount + 1 entries, zeroed) ends with
// key k's list at entries[starts[k] .. starts[k + 1]). The keys are split into as many
// ranges as threads: the items' numbers are first gathered by range (chunks of items on
// every thread, each range's in item order), then each thread lists the items of its own
// range, reading each item once, with counters and slots of its own. The lists come out in
// item order whatever the count of threads. False when the meter asked to stop, which
// every thread looks at every kStopCheck items.
constexpr int32_t kStopCheck = 1 << 16;

template <class Entry, class EntryOf>
bool PlaceByKeyRanges(CChunkPool& pool, int32_t count, const uint32_t* keys, int32_t keyCount,
    int32_t* starts, Entry* entries, EntryOf&& entryOf, const CStageMeter& meter)
{
    const auto ranges = static_cast<uint32_t>(pool.Threads());
    const uint32_t width = (static_cast<uint32_t>(keyCount) + ranges - 1) / ranges;
    CArray<int32_t> byRange;
    std::vector<int32_t> rangeStart;
    if (!GatherByRanges(
            pool, count, ranges, [&](int32_t i) { return static_cast<int32_t>(keys[i] / width); },
            meter, byRange, rangeStart))
        return false;
    const int32_t* order = byRange.GetData();
    if (meter.Stopped() || !meter.Report(0.5))
        return false;
    pool.Run(static_cast<int>(ranges), [&](int range) {
        const auto r = static_cast<uint32_t>(range);
        const uint32_t low = std::min(r * width, static_cast<uint32_t>(keyCount));
        const uint32_t high = std::min(low + width, static_cast<uint32_t>(keyCount));
        const int32_t first = rangeStart[r];
        const int32_t last = rangeStart[r + 1];
        for (int32_t j = first; j < last; ++j)
            ++starts[keys[order[j]]];
        int32_t sum = first;
        for (uint32_t k = low; k < high; ++k)
            sum += std::exchange(starts[k], sum);
        // The range's slots are fresh memory: touched in order first, so that items
        // landing at random do not fault its pages in one by one.
        auto* memory = reinterpret_cast<unsigned char*>(entries + first);
        const auto bytes = static_cast<std::size_t>(last - first) * sizeof(Entry);
        for (std::size_t byte = 0; byte < bytes; byte += 4096)
            memory[byte] = 0;
        for (int32_t from = first; from < last; from += kStopCheck) {
            if (meter.Stopped())
                return;
            const int32_t to = last - from > kStopCheck ? from + kStopCheck : last;
            for (int32_t j = from; j < to; ++j) {
                const int32_t i = order[j];
                entries[starts[keys[i]]++] = entryOf(i);
            }
        }
        // Each start back to its list's beginning: the end of the list before it.
        for (uint32_t k = high; k-- > low + 1;)
            starts[k] = starts[k - 1];
        if (high > low)
            starts[low] = first;
    });
    starts[keyCount] = count;
    return !meter.Stopped() && meter.Report(1.0);
}

} // namespace

int32_t CPointGrid::CellOf(double t, int axis) const
{
    // Past one cell beyond the indexed points' range, nothing can be within a tolerance
    // (at most half a cell); this also keeps every cell number small.
    if (!(t >= -1.0 && t <= m_limit[axis] + 1.0))
        return -1;
    return static_cast<int32_t>(CellFloor(t)) + 2;
}

void CPointGrid::StartSpots(int32_t count, const GridSpot* nearNothing)
{
    m_spotOf.SetSizeForOverwrite(count);
    int32_t* spotOf = m_spotOf.GetData();
    for (int32_t i = 0; i < count; ++i)
        spotOf[i] = i;
    for (const GridSpot* e = nearNothing; e < m_entries.GetData() + count; ++e)
        spotOf[e->spot] = kNoSpot;
}

void CPointGrid::JoinSpots(
    GridSpot* first, GridSpot* last, int32_t count, const GridSpot* nearNothing)
{
    const bool sorted = last - first > kSmallBucket;
    if (sorted) {
        std::sort(first, last, [](const GridSpot& p, const GridSpot& q) {
            if (p.point.x != q.point.x)
                return p.point.x < q.point.x;
            if (p.point.y != q.point.y)
                return p.point.y < q.point.y;
            if (p.point.z != q.point.z)
                return p.point.z < q.point.z;
            return p.spot < q.spot;
        });
    }
    // Sorted, a point can only share the spot of the last one that stands alone so far;
    // else that of any before it (those left out are near nothing, so none is equal).
    GridSpot* alone = first;
    for (GridSpot* k = first + 1; k < last; ++k) {
        GridSpot* e = sorted ? alone : first;
        const GridSpot* end = sorted ? alone + 1 : k;
        while (e < end && !SamePoint(e->point, k->point))
            ++e;
        if (e == end) {
            alone = k;
            continue;
        }
        if (m_spotOf.IsEmpty())
            StartSpots(count, nearNothing);
        m_spotOf.GetData()[k->spot] = e->spot;
        ++m_sharedPoints;
        // Dropped from the bucket once all are joined (see Build); never equal till then.
        k->point.x = std::numeric_limits<double>::quiet_NaN();
        k->spot = kNoSpot;
    }
}

void CPointGrid::Clear()
{
    m_starts.RemoveAll();
    m_entries.RemoveAll();
    m_sharedPoints = 0;
    m_spotOf.RemoveAll();
    m_indexed = false;
}

bool CPointGrid::Build(
    const ObjPoint* points, int32_t count, double tolerance, const CStageMeter& meter, int threads)
{
    assert(tolerance >= 0.0 && std::isfinite(tolerance));
    m_tolerance = tolerance;
    Clear();
    CChunkPool pool(count < kMeteredChunk ? 1 : threads);

    // Each half coordinate and every difference of two of them is finite. Per chunk, then
    // together: a lowest and highest value are the same whatever the order.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Box {
        double low[3] = { kInfinity, kInfinity, kInfinity };
        double high[3] = { -kInfinity, -kInfinity, -kInfinity };
        int32_t finite = 0;
    };
    const int32_t boxChunks = count / kMeteredChunk + 1;
    std::vector<Box> boxes(static_cast<std::size_t>(boxChunks));
    pool.Run(boxChunks, [&](int chunk) {
        Box& box = boxes[static_cast<std::size_t>(chunk)];
        const int32_t end = std::min(count, (chunk + 1) * kMeteredChunk);
        for (int32_t i = chunk * kMeteredChunk; i < end; ++i) {
            if (!IsFinite(points[i]))
                continue;
            const double c[3] = { points[i].x * 0.5, points[i].y * 0.5, points[i].z * 0.5 };
            for (int axis = 0; axis < 3; ++axis) {
                box.low[axis] = std::min(box.low[axis], c[axis]);
                box.high[axis] = std::max(box.high[axis], c[axis]);
            }
            ++box.finite;
        }
    });
    double low[3] = { kInfinity, kInfinity, kInfinity };
    double high[3] = { -kInfinity, -kInfinity, -kInfinity };
    int32_t finite = 0;
    for (const Box& box : boxes) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], box.low[axis]);
            high[axis] = std::max(high[axis], box.high[axis]);
        }
        finite += box.finite;
    }
    if (finite == 0)
        return meter.Report(1.0);
    m_indexed = true;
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
    for (int axis = 0; axis < 3; ++axis) {
        // The highest point's Cells() is this very sum, and no point's is lower than 0.5.
        m_limit[axis] = (high[axis] - low[axis]) * m_inverseCell + 0.5;
        m_lastCell[axis] = CellOf(m_limit[axis], axis);
    }
    m_margin = halfTolerance * m_inverseCell + kRoundingSlack;

    const int bits
        = std::max(1, static_cast<int>(std::bit_width(static_cast<uint32_t>(finite - 1))));
    m_mask = (uint64_t { 1 } << bits) - 1;
    const int32_t buckets = int32_t { 1 } << bits;

    // Each point's bucket, worked out once for both passes; the points that are near
    // nothing go to one more bucket after the rest, left out of the index.
    CArray<uint32_t> bucketOfPoint;
    bucketOfPoint.SetSizeForOverwrite(count);
    uint32_t* pointBuckets = bucketOfPoint.GetData();
    const auto findBuckets = [&](int32_t first, int32_t last) {
        for (int32_t i = first; i < last; ++i) {
            const ObjPoint& p = points[i];
            pointBuckets[i] = !IsFinite(p) ? static_cast<uint32_t>(buckets)
                                           : Bucket(CellOf(Cells(p.x, 0), 0),
                                               CellOf(Cells(p.y, 1), 1), CellOf(Cells(p.z, 2), 2));
        }
    };
    m_starts.SetSize(buckets + 2);
    m_entries.SetSizeForOverwrite(count);
    int32_t* starts = m_starts.GetData();
    GridSpot* entries = m_entries.GetData();
    const auto entryOf = [points](int32_t i) { return GridSpot { points[i], i, 0 }; };
    // On one thread, the plain counting sort: no list of the points by range to make.
    const auto bucketOf
        = [pointBuckets](int32_t i, auto&& visit) { visit(static_cast<int32_t>(pointBuckets[i])); };
    const auto listAll = [&] {
        if (pool.Threads() > 1)
            return PlaceByKeyRanges(pool, count, pointBuckets, buckets + 1, starts, entries,
                entryOf, meter.Span(0.3, 0.8));
        return CountByKey(count, starts, buckets + 1, bucketOf, meter.Span(0.3, 0.5)) >= 0
            && PlaceByKey(
                count, starts, buckets + 1, entries, bucketOf, entryOf, meter.Span(0.5, 0.8));
    };
    if (!PooledChunks(&pool, count, meter.Span(0.0, 0.3), findBuckets) || !listAll()) {
        Clear();
        return false;
    }
    bucketOfPoint.RemoveAll();

    // Bucket b is entries[starts[b] .. starts[b + 1]), and the points near nothing follow
    // the last bucket. Points of one bucket may share a spot.
    const GridSpot* nearNothing = entries + starts[buckets];
    if (!MeteredChunks(buckets, meter.Span(0.8, 1.0), [&](int32_t first, int32_t last) {
            for (int32_t b = first; b < last; ++b) {
                if (starts[b + 1] - starts[b] > 1)
                    JoinSpots(entries + starts[b], entries + starts[b + 1], count, nearNothing);
            }
        })) {
        Clear();
        return false;
    }
    // A search walks every entry of its buckets: those of points that joined a spot go,
    // so that a pile of thousands on one spot costs one entry.
    if (m_sharedPoints == 0)
        return true;
    int32_t kept = 0;
    for (int32_t b = 0, begin = 0; b < buckets; ++b) {
        const int32_t end = starts[b + 1];
        starts[b] = kept;
        for (int32_t e = begin; e < end; ++e) {
            if (entries[e].spot != kNoSpot)
                entries[kept++] = entries[e];
        }
        begin = end;
    }
    starts[buckets] = kept;
    return true;
}
