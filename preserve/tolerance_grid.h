// Which points lie within a tolerance of a given point, where two points are within it
// when each of their coordinates differs by at most the tolerance (the error of printing
// with a fixed number of decimals is bounded per coordinate, not along a diagonal).
//
// Points are hashed by cubic cells of at least sixteen tolerances (more on large models, so
// that no axis has more than about a million cells): a point's neighbours then lie in its
// own cell on each axis unless it sits within a tolerance of a cell wall, so two queries
// in three look into one cell and none into more than eight. (At eight tolerances more
// than half looked into several, each a cache miss of its own, and matching took a
// fifth longer; even sculpts ten times denser than a million quads on a model two units
// across hold only a few points to a cell.) A cell's bucket is the low bits of its
// Morton code, and the grid keeps its own copy of the points in bucket order: queries for
// points near each other (as consecutive vertices of a file mostly are) then read memory
// near each other, instead of one cache miss per point in a file numbered another way.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "framework/prefetch.h"
#include "preserve/mesh.h"

#include <cmath>
#include <cstdint>

inline bool WithinTolerance(const ObjPoint& a, const ObjPoint& b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance
        && std::fabs(a.z - b.z) <= tolerance;
}

class CPointGrid {
public:
    // Indexes `count` points. `tolerance` is finite and not negative. Tells `meter` how far
    // it has got, once per chunk of points; false, with the grid unusable, when it asks to
    // stop.
    bool Build(
        const ObjPoint* points, int32_t count, double tolerance, const CStageMeter& meter = {});
    // Frees the index; no point is near anything then.
    void Release()
    {
        m_starts.RemoveAll();
        m_entries.RemoveAll();
    }

    // The indexed points within the tolerance of a point, found in steps, so that loops
    // over many points can ask for the memory of later ones while they search: the
    // buckets a search from the point walks (up to eight cells, but two of them may share
    // a bucket: each is listed once), then their starts, then (once those have arrived)
    // their first points, then the search, which calls visit(int32_t index) once for each
    // point within the tolerance, in no particular order.
    struct NearBuckets {
        uint32_t bucket[8];
        int count;
    };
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
    // `p` is the point the buckets were found for.
    template <class Visit>
    void ForEachIn(const NearBuckets& buckets, const ObjPoint& p, Visit&& visit) const
    {
        for (int i = 0; i < buckets.count; ++i)
            VisitBucket(buckets.bucket[i], p, visit);
    }

private:
    // The cell of coordinate `t` (in cells from the lowest point) with room to step one
    // cell to either side, or -1 when no indexed point can be near.
    int32_t CellOf(double t, int axis) const;
    // Cells numbers are below 2^21.
    static uint64_t Spread(uint32_t c)
    {
        uint64_t x = c & 0x1FFFFFu;
        x = (x | x << 32) & 0x1F00000000FFFFull;
        x = (x | x << 16) & 0x1F0000FF0000FFull;
        x = (x | x << 8) & 0x100F00F00F00F00Full;
        x = (x | x << 4) & 0x10C30C30C30C30C3ull;
        x = (x | x << 2) & 0x1249249249249249ull;
        return x;
    }
    uint32_t Bucket(int32_t cx, int32_t cy, int32_t cz) const
    {
        const uint64_t code = Spread(static_cast<uint32_t>(cx))
            | Spread(static_cast<uint32_t>(cy)) << 1 | Spread(static_cast<uint32_t>(cz)) << 2;
        return static_cast<uint32_t>(code & m_mask);
    }

    struct GridPoint {
        ObjPoint point;
        int32_t index;
        int32_t unused;
    };
    template <class Visit> void VisitBucket(uint32_t bucket, const ObjPoint& p, Visit& visit) const;

    double m_tolerance = 0.0;
    double m_origin[3] = { 0.0, 0.0, 0.0 };
    double m_inverseCell = 1.0;
    double m_limit[3] = { 0.0, 0.0, 0.0 };
    // A coordinate this close to a cell wall (in cells) may have neighbours across it.
    double m_margin = 0.0;
    uint64_t m_mask = 0;
    // Points of bucket b: m_entries[m_starts[b] .. m_starts[b + 1]).
    CArray<int32_t> m_starts;
    CArray<GridPoint> m_entries;
};

template <class Visit>
void CPointGrid::VisitBucket(uint32_t bucket, const ObjPoint& p, Visit& visit) const
{
    const GridPoint* entries = m_entries.GetData();
    for (int32_t e = m_starts.GetData()[bucket], end = m_starts.GetData()[bucket + 1]; e < end;
         ++e) {
        if (WithinTolerance(entries[e].point, p, m_tolerance))
            visit(entries[e].index);
    }
}

inline void CPointGrid::FindBuckets(const ObjPoint& p, NearBuckets& buckets) const
{
    buckets.count = 0;
    if (m_entries.IsEmpty())
        return;
    const double coordinates[3] = { p.x, p.y, p.z };
    int32_t low[3];
    int32_t high[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double t = (coordinates[axis] - m_origin[axis]) * m_inverseCell;
        const int32_t cell = CellOf(t, axis);
        if (cell < 0)
            return;
        const double offset = t - std::floor(t);
        low[axis] = offset < m_margin ? cell - 1 : cell;
        high[axis] = offset > 1.0 - m_margin ? cell + 1 : cell;
    }
    for (int32_t cx = low[0]; cx <= high[0]; ++cx) {
        for (int32_t cy = low[1]; cy <= high[1]; ++cy) {
            for (int32_t cz = low[2]; cz <= high[2]; ++cz) {
                const uint32_t bucket = Bucket(cx, cy, cz);
                bool again = false;
                for (int i = 0; i < buckets.count; ++i)
                    again = again || buckets.bucket[i] == bucket;
                if (!again)
                    buckets.bucket[buckets.count++] = bucket;
            }
        }
    }
}
