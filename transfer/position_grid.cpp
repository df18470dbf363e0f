#include "transfer/position_grid.h"

namespace {

// A prime bucket count keeps the linear cell hash from folding regular grids of cells
// onto a few buckets, as a power of two would.
int32_t NextPrime(int32_t n)
{
    // Callers stay below 2^30, where a prime is always found long before int32 ends.
    for (int32_t candidate = n < 2 ? 2 : n;; ++candidate) {
        bool prime = true;
        for (int32_t d = 2; d <= candidate / d; ++d) {
            if (candidate % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime)
            return candidate;
    }
}

} // namespace

void CPositionGrid::Build(const ObjVec3* positions, const int32_t* ids, int32_t idCount,
                          float tolerance)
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
        // tolerance can never miss one. Cells of at least 32 tolerances keep the reach
        // under 1/16 of a cell: most queries then touch a single cell.
        int exponent = 0;
        std::frexp(32.0 * limit, &exponent);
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
    // four bytes per position. The cap keeps the count and its end offset within int32.
    m_bucketCount = NextPrime(finiteCount < (1 << 30) ? finiteCount : (1 << 30));
    m_bucketStart.SetSize(m_bucketCount + 1);
    m_entries.SetSize(finiteCount);
    int32_t* start = m_bucketStart.GetData();

    auto bucketOf = [this](const ObjVec3& p) {
        return Bucket(CellIndex(static_cast<double>(p.x) * m_invCell),
                      CellIndex(static_cast<double>(p.y) * m_invCell),
                      CellIndex(static_cast<double>(p.z) * m_invCell));
    };

    // Counting sort by bucket: count, turn counts into starts, place (advancing each
    // start to its bucket's end), then shift the starts back by one bucket.
    for (int32_t n = 0; n < idCount; ++n) {
        const ObjVec3& p = positions[ids[n]];
        if (IsFinite(p))
            ++start[bucketOf(p)];
    }
    int32_t sum = 0;
    for (int32_t b = 0; b < m_bucketCount; ++b) {
        const int32_t count = start[b];
        start[b] = sum;
        sum += count;
    }
    Entry* placed = m_entries.GetData();
    for (int32_t n = 0; n < idCount; ++n) {
        const ObjVec3& p = positions[ids[n]];
        if (IsFinite(p))
            placed[start[bucketOf(p)]++] = {p.x, p.y, p.z, ids[n]};
    }
    for (int32_t b = m_bucketCount; b > 0; --b)
        start[b] = start[b - 1];
    start[0] = 0;
}
