// Spatial hash over a chosen set of vertex positions. Face matching asks, for one point,
// which indexed vertices lie within the tolerance of it; the grid answers with a superset
// of them that is small in practice, so the caller's exact distance test stays the only
// judge and the grid can never change a result, only the amount of work.
#pragma once

#include "common/grid_cells.h"
#include "common/progress_relay.h"
#include "framework/array.h"
#include "framework/chunk_pool.h"
#include "mesh/obj_mesh.h"

#include <cmath>
#include <cstdint>

class CPositionGrid {
public:
    // A position is kept beside its id so that a query reads one cache line per hit
    // instead of chasing the id into the position list.
    struct Entry {
        float x;
        float y;
        float z;
        int32_t id;
    };

    // Indexes positions[ids[n]] for n < idCount. Positions with an infinite or NaN
    // coordinate are left out: their distance to anything is infinite or NaN, which is
    // never below a tolerance. A tolerance that is not above 0 (or NaN) admits no pair at
    // all, so nothing is indexed. `meter` hears how far the build has got, once per chunk
    // of positions; when it asks to stop, returns false with nothing indexed.
    bool Build(const ObjVec3* positions, const int32_t* ids, int32_t idCount, float tolerance,
        const CStageMeter& meter = {});

    // Sets alone[v], for v < count, to 1 where positions[v] is finite and no other of the
    // positions can lie within the tolerance of it, else to 0, and returns how many finite
    // positions are not alone (all 0 and none when the tolerance admits no pair). Settled
    // through a table of the occupied cells, which is far smaller than a grid: most of a
    // real mesh stands alone in its cell with no neighbouring cell occupied and never needs
    // indexing. Leaves the grid empty. `meter` hears how far it has got, once per chunk of
    // positions; when it asks to stop, returns -1 with `alone` unusable. With `pool` (may
    // be null), on its threads, with the same answer save where two cells of one
    // fingerprint meet (see the source): a position may then look crowded either way.
    int32_t MarkAlone(const ObjVec3* positions, int32_t count, float tolerance, uint8_t* alone,
        const CStageMeter& meter = {}, CChunkPool* pool = nullptr);

    // Calls visit(entry), at most once per entry, for every indexed position that could be
    // closer than the tolerance to p, and possibly for some that are not; stops early when
    // visit returns false.
    template <class Visit> void ForEachNear(const ObjVec3& p, Visit&& visit) const;

private:
    void Clear();
    static bool IsFinite(const ObjVec3& p)
    {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }
    int32_t Bucket(int64_t kx, int64_t ky, int64_t kz) const;
    static uint64_t Mixed(int64_t kx, int64_t ky, int64_t kz);
    int32_t HomeBucket(const ObjVec3& p) const;
    // Sets the cell size and reach for `tolerance`; false when no pair can coincide.
    bool SetCells(float tolerance);
    // Calls visit(kx, ky, kz) for the cells that could hold a point closer than the
    // tolerance to the finite point p (at most 2 x 2 x 2, p's own among them), until visit
    // returns false.
    template <class Visit> void ForEachCellNear(const ObjVec3& p, Visit&& visit) const;

    double m_invCell = 0.0; // a power of two, so scaling a float by it is exact
    double m_reach = 0.0; // in cells, beyond how far a coinciding point can be
    int32_t m_bucketCount = 0;
    CArray<int32_t> m_bucketStart; // m_bucketCount + 1 offsets into m_entries
    CArray<Entry> m_entries;
};

inline uint64_t CPositionGrid::Mixed(int64_t kx, int64_t ky, int64_t kz)
{
    // Every bit of each cell index takes part: cells far apart share a bucket or a
    // fingerprint only by chance (which merely adds candidates), never because they lie a
    // power of two apart. The last steps spread neighbouring cells over the whole table.
    uint64_t h = static_cast<uint64_t>(kx) * kCellHashX ^ static_cast<uint64_t>(ky) * kCellHashY
        ^ static_cast<uint64_t>(kz) * kCellHashZ;
    h ^= h >> 32;
    h *= kCellHashMix;
    return h ^ h >> 29;
}

inline int32_t CPositionGrid::Bucket(int64_t kx, int64_t ky, int64_t kz) const
{
    // The top bits, scaled to the bucket count, stand in for a slow 64-bit remainder.
    const uint64_t mixed = Mixed(kx, ky, kz);
    return static_cast<int32_t>(((mixed >> 32) * static_cast<uint64_t>(m_bucketCount)) >> 32);
}

inline int32_t CPositionGrid::HomeBucket(const ObjVec3& p) const
{
    return Bucket(CellFloor(static_cast<double>(p.x) * m_invCell),
        CellFloor(static_cast<double>(p.y) * m_invCell),
        CellFloor(static_cast<double>(p.z) * m_invCell));
}

template <class Visit> void CPositionGrid::ForEachCellNear(const ObjVec3& p, Visit&& visit) const
{
    const double coord[3]
        = { static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z) };
    int64_t lo[3];
    int64_t hi[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double scaled = coord[axis] * m_invCell;
        lo[axis] = CellFloor(scaled - m_reach);
        hi[axis] = CellFloor(scaled + m_reach);
    }
    // The reach is far below one cell, so the box spans at most 2 x 2 x 2 cells.
    ForEachCellOfBox(lo, hi, visit);
}

template <class Visit> void CPositionGrid::ForEachNear(const ObjVec3& p, Visit&& visit) const
{
    if (m_bucketCount == 0 || !IsFinite(p))
        return;
    // Cells that share a bucket are walked once, so that every entry is reported once.
    GridBuckets seen;
    const int32_t* start = m_bucketStart.GetData();
    const Entry* entries = m_entries.GetData();
    ForEachCellNear(p, [&](int64_t kx, int64_t ky, int64_t kz) {
        const int32_t bucket = Bucket(kx, ky, kz);
        if (!seen.Add(static_cast<uint32_t>(bucket)))
            return true;
        for (int32_t n = start[bucket]; n < start[bucket + 1]; ++n) {
            if (!visit(entries[n]))
                return false;
        }
        return true;
    });
}
