// Spatial hash over a chosen set of vertex positions. Face matching asks, for one point,
// which indexed vertices lie within the tolerance of it; the grid answers with a superset
// of them that is small in practice, so the caller's exact distance test stays the only
// judge and the grid can never change a result, only the amount of work.
#pragma once

#include "framework/array.h"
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
    // all, so nothing is indexed.
    void Build(const ObjVec3* positions, const int32_t* ids, int32_t idCount, float tolerance);

    // Calls visit(entry), at most once per entry, for every indexed position that could be
    // closer than the tolerance to p, and possibly for some that are not; stops early when
    // visit returns false.
    template <class Visit> void ForEachNear(const ObjVec3& p, Visit&& visit) const;

    // The entries bucket by bucket; walking them in this order keeps neighbour queries
    // mostly inside memory that was just read.
    int32_t BucketCount() const { return m_bucketCount; }
    const Entry* BucketBegin(int32_t b) const
    {
        return m_entries.GetData() + m_bucketStart.GetData()[b];
    }
    const Entry* BucketEnd(int32_t b) const
    {
        return m_entries.GetData() + m_bucketStart.GetData()[b + 1];
    }

    // True when everything that could be close to p lies in p's own cell: for an indexed
    // position, ForEachNear then visits exactly the entries of its own bucket.
    bool InOneCell(const ObjVec3& p) const;

private:
    static bool IsFinite(const ObjVec3& p)
    {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }
    static int64_t CellIndex(double scaled);
    int32_t Bucket(int64_t kx, int64_t ky, int64_t kz) const;

    double m_invCell = 0.0; // a power of two, so scaling a float by it is exact
    double m_reach = 0.0; // in cells, beyond how far a coinciding point can be
    int32_t m_bucketCount = 0;
    CArray<int32_t> m_bucketStart; // m_bucketCount + 1 offsets into m_entries
    CArray<Entry> m_entries;
};

inline int64_t CPositionGrid::CellIndex(double scaled)
{
    // Clamping before the conversion keeps it defined for any finite input; it merges far
    // cells into one, which only adds candidates. The clamp is monotone, so two points in
    // neighbouring cells stay in neighbouring (or the same) cells.
    constexpr double kLimit = 0x1p60;
    const double cell = std::floor(scaled);
    return static_cast<int64_t>(cell < -kLimit ? -kLimit : (cell > kLimit ? kLimit : cell));
}

inline int32_t CPositionGrid::Bucket(int64_t kx, int64_t ky, int64_t kz) const
{
    // Only the low 21 bits of each cell index take part (aliasing far cells merely adds
    // candidates). The multiply spreads neighbouring cells over the whole table, and its
    // top bits, scaled to the bucket count, stand in for a slow 64-bit remainder.
    constexpr uint64_t kMask = (uint64_t { 1 } << 21) - 1;
    const uint64_t packed = (static_cast<uint64_t>(kx) & kMask)
        | (static_cast<uint64_t>(ky) & kMask) << 21 | (static_cast<uint64_t>(kz) & kMask) << 42;
    const uint64_t mixed = (packed ^ packed >> 29) * 0xBF58476D1CE4E5B9u;
    return static_cast<int32_t>(((mixed >> 32) * static_cast<uint64_t>(m_bucketCount)) >> 32);
}

inline bool CPositionGrid::InOneCell(const ObjVec3& p) const
{
    const double coord[3]
        = { static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z) };
    for (const double c : coord) {
        const double scaled = c * m_invCell;
        if (CellIndex(scaled - m_reach) != CellIndex(scaled + m_reach))
            return false;
    }
    return true;
}

template <class Visit> void CPositionGrid::ForEachNear(const ObjVec3& p, Visit&& visit) const
{
    if (m_bucketCount == 0 || !IsFinite(p))
        return;

    const double coord[3]
        = { static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z) };
    int64_t lo[3];
    int64_t hi[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double scaled = coord[axis] * m_invCell;
        lo[axis] = CellIndex(scaled - m_reach);
        hi[axis] = CellIndex(scaled + m_reach);
    }

    // The reach is far below one cell, so the box spans at most 2 x 2 x 2 cells; cells
    // that share a bucket are walked once so that every entry is reported once.
    int32_t seen[8];
    int seenCount = 0;
    const int32_t* start = m_bucketStart.GetData();
    const Entry* entries = m_entries.GetData();
    for (int64_t kx = lo[0]; kx <= hi[0]; ++kx) {
        for (int64_t ky = lo[1]; ky <= hi[1]; ++ky) {
            for (int64_t kz = lo[2]; kz <= hi[2]; ++kz) {
                const int32_t bucket = Bucket(kx, ky, kz);
                bool repeated = false;
                for (int s = 0; s < seenCount; ++s)
                    repeated = repeated || seen[s] == bucket;
                if (repeated)
                    continue;
                seen[seenCount++] = bucket;
                for (int32_t n = start[bucket]; n < start[bucket + 1]; ++n) {
                    if (!visit(entries[n]))
                        return;
                }
            }
        }
    }
}
