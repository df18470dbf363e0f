// Which points lie within a tolerance of a given point, where two points are within it
// when each of their coordinates differs by at most the tolerance (the error of printing
// with a fixed number of decimals is bounded per coordinate, not along a diagonal).
//
// Points with equal coordinates are one spot, named by the lowest-numbered point on it, and
// a search meets each spot once however many points stand on it: exports often hold
// thousands of loose vertices at the origin, and a collapsed mesh may hold every vertex on
// one point. A point with a coordinate that is not finite is within no tolerance of
// anything, itself included, and stands on no spot.
//
// Spots are hashed by cubic cells of at least sixteen tolerances (more on large models, so
// that no axis has more than about a million cells): a point's neighbours then lie in its
// own cell on each axis unless it sits within a tolerance of a cell wall, so two queries
// in three look into one cell and none into more than eight. (At eight tolerances more
// than half looked into several, each a cache miss of its own, and matching took a
// fifth longer.) The cells of one small block of space take neighbouring buckets, and the
// grid keeps its own copy of the spots in bucket order, so queries for points near each
// other (as consecutive vertices of a file mostly are) read memory near each other; a
// hash of the block's coordinates spreads the blocks over all buckets, so that a lattice
// whose spacing is a power of two cells, or a flat model (one z), still fills them all.
//
// Coordinates anywhere in the range of a double are indexed: cells are counted from half
// of each coordinate, so no difference of two finite coordinates overflows. So is any
// tolerance from 0 to the largest double: where sixteen tolerances overflow, the cell is
// the largest double, the indexed points then span at most two cells on each axis, and a
// search walks only cells that hold points.
#pragma once

#include "common/grid_cells.h"
#include "common/progress_relay.h"
#include "framework/array.h"
#include "framework/prefetch.h"
#include "preserve/mesh.h"

#include <cassert>
#include <cmath>
#include <cstdint>

inline bool WithinTolerance(const ObjPoint& a, const ObjPoint& b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance
        && std::fabs(a.z - b.z) <= tolerance;
}

class CPointGrid {
public:
    static constexpr int32_t kNoSpot = -1;

    // Indexes `count` points (kept by the caller while the grid is searched). `tolerance`
    // is finite and not negative. `meter` hears how far the build has got, once per chunk
    // of points; when it asks to stop, returns false with nothing indexed and no spots.
    // `threads` threads build it (the caller one of them); the grid is the same for every
    // count.
    bool Build(const ObjPoint* points, int32_t count, double tolerance,
        const CStageMeter& meter = {}, int threads = 1);
    // Frees the search index; the spots of the points stay, and FindBuckets and BucketOf
    // still name buckets (but nothing is searched in them).
    void ReleaseSearch()
    {
        m_starts.RemoveAll();
        m_entries.RemoveAll();
    }

    // Per point given to Build: its spot (the lowest-numbered point with its coordinates),
    // or kNoSpot. Null when no two points share a spot (most files): every point is then a
    // spot of its own, those near nothing included, and the array is never made.
    const int32_t* SpotOf() const { return m_spotOf.IsEmpty() ? nullptr : m_spotOf.GetData(); }
    // How many points stand on a spot with a lower-numbered point.
    int32_t SharedPoints() const { return m_sharedPoints; }

    // The spots within the tolerance of a point, found in steps, so that loops over many
    // points can ask for the memory of later ones while they search: the buckets a search
    // from the point walks (up to eight cells, but two of them may share a bucket: each is
    // listed once), then their starts, then (once those have arrived) their first spots,
    // then the search, which calls visit(int32_t spot) once for each spot within the
    // tolerance, in no particular order, until visit returns false. Nothing is near
    // anything once the search index is freed.
    using NearBuckets = GridBuckets;
    void FindBuckets(const ObjPoint& p, NearBuckets& buckets) const;
    void PrefetchStarts(const NearBuckets& buckets) const
    {
        for (int i = 0; i < buckets.count; ++i)
            Prefetch(m_starts.GetData() + buckets.bucket[i]);
    }
    void PrefetchPoints(const NearBuckets& buckets) const
    {
        for (int i = 0; i < buckets.count; ++i)
            Prefetch(m_entries.GetData() + m_starts.GetData()[buckets.bucket[i]]);
    }
    // `p` is the point the buckets were found for. False when visit stopped the search.
    template <class Visit>
    bool ForEachIn(const NearBuckets& buckets, const ObjPoint& p, Visit&& visit) const
    {
        for (int i = 0; i < buckets.count; ++i) {
            if (!VisitBucket(buckets.bucket[i], p, visit))
                return false;
        }
        return true;
    }
    // Once some point that is finite was indexed: how many buckets there are, and the
    // bucket of such a point, one of those FindBuckets lists for any point within the
    // tolerance of it.
    int32_t BucketCount() const
    {
        assert(m_indexed);
        return static_cast<int32_t>(m_mask) + 1;
    }
    uint32_t BucketOf(const ObjPoint& p) const
    {
        assert(m_indexed);
        return Bucket(CellOf(Cells(p.x, 0), 0), CellOf(Cells(p.y, 1), 1), CellOf(Cells(p.z, 2), 2));
    }

private:
    // Coordinate `c` on `axis` in cells from half a cell below the lowest indexed point:
    // the points of a flat model, or of a lattice whose spacing is a whole number of
    // cells, then sit mid-cell, where a search looks into one cell, rather than on a wall,
    // where it looks into two on each such axis.
    double Cells(double c, int axis) const
    {
        return (c * 0.5 - m_halfOrigin[axis]) * m_inverseCell + 0.5;
    }
    // The cell of `t` (from Cells) with room to step one cell to either side, or -1 when
    // no indexed point can be near.
    int32_t CellOf(double t, int axis) const;
    // Cells of one block of 8 x 8 x 8 take consecutive buckets, x fastest; blocks are
    // spread by a hash of their coordinates.
    uint32_t Bucket(int32_t cx, int32_t cy, int32_t cz) const
    {
        const auto x = static_cast<uint32_t>(cx);
        const auto y = static_cast<uint32_t>(cy);
        const auto z = static_cast<uint32_t>(cz);
        const uint32_t offset = (x & 7u) | (y & 7u) << 3 | (z & 7u) << 6;
        uint64_t block = uint64_t { x >> 3 } * kCellHashX + uint64_t { y >> 3 } * kCellHashY
            + uint64_t { z >> 3 } * kCellHashZ;
        block = (block ^ (block >> 29)) * kCellHashMix;
        return static_cast<uint32_t>(((block >> 32) + offset) & m_mask);
    }

    // Back to nothing indexed.
    void Clear();

    struct GridSpot {
        ObjPoint point;
        int32_t spot;
        int32_t unused;
    };
    template <class Visit> bool VisitBucket(uint32_t bucket, const ObjPoint& p, Visit& visit) const;
    // Makes the spot of each of `count` points itself, but none for those from
    // `nearNothing` to the end of the entries.
    void StartSpots(int32_t count, const GridSpot* nearNothing);
    // Joins the points of one bucket, [first, last), that have equal coordinates into the
    // spot of the lowest-numbered.
    void JoinSpots(GridSpot* first, GridSpot* last, int32_t count, const GridSpot* nearNothing);

    double m_tolerance = 0.0;
    double m_halfOrigin[3] = { 0.0, 0.0, 0.0 };
    // Per half unit of coordinate.
    double m_inverseCell = 1.0;
    double m_limit[3] = { 0.0, 0.0, 0.0 };
    // The cells (from CellOf) that hold indexed points on each axis: kFirstCell ..
    // m_lastCell[axis].
    static constexpr int32_t kFirstCell = 2;
    int32_t m_lastCell[3] = { kFirstCell, kFirstCell, kFirstCell };
    // A coordinate this close to a cell wall (in cells) may have neighbours across it.
    double m_margin = 0.0;
    uint64_t m_mask = 0;
    // Whether a finite point was indexed (cells and buckets are defined).
    bool m_indexed = false;
    // Spots of bucket b: m_entries[m_starts[b] .. m_starts[b + 1]).
    CArray<int32_t> m_starts;
    CArray<GridSpot> m_entries;
    CArray<int32_t> m_spotOf;
    int32_t m_sharedPoints = 0;
};

template <class Visit>
bool CPointGrid::VisitBucket(uint32_t bucket, const ObjPoint& p, Visit& visit) const
{
    const GridSpot* entries = m_entries.GetData();
    for (int32_t e = m_starts.GetData()[bucket], end = m_starts.GetData()[bucket + 1]; e < end;
         ++e) {
        if (WithinTolerance(entries[e].point, p, m_tolerance) && !visit(entries[e].spot))
            return false;
    }
    return true;
}

inline void CPointGrid::FindBuckets(const ObjPoint& p, NearBuckets& buckets) const
{
    buckets.count = 0;
    if (!m_indexed)
        return;
    const double coordinates[3] = { p.x, p.y, p.z };
    int32_t low[3];
    int32_t high[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double t = Cells(coordinates[axis], axis);
        const int32_t cell = CellOf(t, axis);
        if (cell < 0)
            return;
        const double offset = t - static_cast<double>(cell - 2);
        // Only the cells that hold indexed points: at a tolerance near the largest double
        // the margin reaches half a cell, where a box of three cells would be asked for,
        // but the indexed points then span two cells at most.
        low[axis] = offset < m_margin && cell > kFirstCell ? cell - 1 : cell;
        high[axis] = offset > 1.0 - m_margin && cell < m_lastCell[axis] ? cell + 1 : cell;
        if (low[axis] > high[axis] || high[axis] < kFirstCell || low[axis] > m_lastCell[axis])
            return;
    }
    ForEachCellOfBox(low, high, [&](int32_t cx, int32_t cy, int32_t cz) {
        buckets.Add(Bucket(cx, cy, cz));
        return true;
    });
}
