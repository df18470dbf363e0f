// Which points lie within a tolerance of a given point, where two points are within it
// when each of their coordinates differs by at most the tolerance (the error of printing
// with a fixed number of decimals is bounded per coordinate, not along a diagonal).
//
// Points are hashed by cubic cells of at least eight tolerances (more on large models, so
// that no axis has more than about a million cells): a point's neighbours then lie in its
// own cell on each axis unless it sits within a tolerance of a cell wall, so most queries
// look into one cell and none into more than eight.
#pragma once

#include "framework/array.h"
#include "mesh/poly_mesh.h"

#include <cmath>
#include <cstdint>

inline bool WithinTolerance(const ObjPoint& a, const ObjPoint& b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance
        && std::fabs(a.z - b.z) <= tolerance;
}

class CPointGrid {
public:
    // Indexes `count` points, which must stay in place while the grid is used. `tolerance`
    // is finite and not negative.
    void Build(const ObjPoint* points, int32_t count, double tolerance);

    // Calls visit(int32_t index) once for each indexed point within the tolerance of `p`,
    // in no particular order.
    template <class Visit> void ForEachNear(const ObjPoint& p, Visit&& visit) const;

private:
    // The cell of coordinate `t` (in cells from the lowest point) with room to step one
    // cell to either side, or -1 when no indexed point can be near.
    int32_t CellOf(double t, int axis) const;
    uint32_t Bucket(int32_t cx, int32_t cy, int32_t cz) const
    {
        const uint64_t key = static_cast<uint64_t>(cx) | static_cast<uint64_t>(cy) << 21
            | static_cast<uint64_t>(cz) << 42;
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    template <class Visit> void VisitBucket(uint32_t bucket, const ObjPoint& p, Visit& visit) const;

    const ObjPoint* m_points = nullptr;
    double m_tolerance = 0.0;
    double m_origin[3] = { 0.0, 0.0, 0.0 };
    double m_inverseCell = 1.0;
    double m_limit[3] = { 0.0, 0.0, 0.0 };
    // A coordinate this close to a cell wall (in cells) may have neighbours across it.
    double m_margin = 0.0;
    int m_shift = 63;
    // Points of bucket b: m_entries[m_starts[b] .. m_starts[b + 1]).
    CArray<int32_t> m_starts;
    CArray<int32_t> m_entries;
};

template <class Visit>
void CPointGrid::VisitBucket(uint32_t bucket, const ObjPoint& p, Visit& visit) const
{
    const int32_t* entries = m_entries.GetData();
    for (int32_t e = m_starts.GetData()[bucket], end = m_starts.GetData()[bucket + 1]; e < end;
         ++e) {
        if (WithinTolerance(m_points[entries[e]], p, m_tolerance))
            visit(entries[e]);
    }
}

template <class Visit> void CPointGrid::ForEachNear(const ObjPoint& p, Visit&& visit) const
{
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
    // Up to eight cells, but two of them may share a bucket: each bucket is walked once.
    uint32_t seen[8];
    int seenCount = 0;
    for (int32_t cx = low[0]; cx <= high[0]; ++cx) {
        for (int32_t cy = low[1]; cy <= high[1]; ++cy) {
            for (int32_t cz = low[2]; cz <= high[2]; ++cz) {
                const uint32_t bucket = Bucket(cx, cy, cz);
                bool again = false;
                for (int i = 0; i < seenCount; ++i)
                    again = again || seen[i] == bucket;
                if (again)
                    continue;
                seen[seenCount++] = bucket;
                VisitBucket(bucket, p, visit);
            }
        }
    }
}
