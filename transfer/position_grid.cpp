#include "transfer/position_grid.h"

#include "transfer/counting_sort.h"

void CPositionGrid::Build(
    const ObjVec3* positions, const int32_t* ids, int32_t idCount, float tolerance)
{
    m_bucketCount = 0;
    m_bucketStart.RemoveAll();
    m_entries.RemoveAll();

    const double limit = static_cast<double>(tolerance);
    if (!(limit > 0.0))
        return;
    if (limit > 0x1p60) {
        // So wide a tolerance cannot be gridded usefully; one cell holding every finite
        // position is still a correct superset.
        m_invCell = 0.0;
        m_reach = 0.0;
    } else {
        // A coinciding point differs by less than the tolerance (plus a few ulps from the
        // double arithmetic of the distance) on every axis, so a reach of twice the
        // tolerance can never miss one. Cells of at least 128 tolerances keep the reach
        // under 1/64 of a cell: about nine queries in ten then touch a single cell,
        // and a query that spans cells costs cache misses in scattered buckets.
        int exponent = 0;
        std::frexp(128.0 * limit, &exponent);
        m_invCell = std::ldexp(1.0, -exponent);
        m_reach = 2.0 * limit * m_invCell;
    }

    int32_t finiteCount = 0;
    for (int32_t n = 0; n < idCount; ++n) {
        if (IsFinite(positions[ids[n]]))
            ++finiteCount;
    }
    if (finiteCount == 0)
        return;

    // About one bucket per position: dense enough for short chains, and the offsets cost
    // four bytes per position.
    m_bucketCount = finiteCount;
    m_bucketStart.SetSize(m_bucketCount + 1);
    m_entries.SetSizeForOverwrite(finiteCount);
    int32_t* start = m_bucketStart.GetData();

    // Each position's bucket, once (-1: not indexed), so that the sort's passes know their
    // targets ahead of time.
    CArray<int32_t> bucketOfId;
    bucketOfId.SetSizeForOverwrite(idCount);
    int32_t* bucket = bucketOfId.GetData();
    for (int32_t n = 0; n < idCount; ++n) {
        const ObjVec3& p = positions[ids[n]];
        bucket[n] = IsFinite(p) ? Bucket(CellIndex(static_cast<double>(p.x) * m_invCell),
                        CellIndex(static_cast<double>(p.y) * m_invCell),
                        CellIndex(static_cast<double>(p.z) * m_invCell))
                                : -1;
    }

    auto bucketOf = [bucket](int32_t n, auto&& visit) {
        if (bucket[n] >= 0)
            visit(bucket[n]);
    };
    CountByKey(idCount, start, m_bucketCount, bucketOf);
    PlaceByKey(idCount, start, m_bucketCount, m_entries.GetData(), bucketOf, [&](int32_t n) {
        const ObjVec3& p = positions[ids[n]];
        return Entry { p.x, p.y, p.z, ids[n] };
    });
}
