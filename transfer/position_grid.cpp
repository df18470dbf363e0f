#include "transfer/position_grid.h"

#include "common/counting_sort.h"
#include "common/pooled_chunks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

bool CPositionGrid::SetCells(float tolerance)
{
    const double limit = static_cast<double>(tolerance);
    if (!(limit > 0.0))
        return false;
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
    return true;
}

void CPositionGrid::Clear()
{
    m_bucketCount = 0;
    m_bucketStart.RemoveAll();
    m_entries.RemoveAll();
}

bool CPositionGrid::Build(const ObjVec3* positions, const int32_t* ids, int32_t idCount,
    float tolerance, const CStageMeter& meter)
{
    Clear();
    if (!SetCells(tolerance))
        return meter.Report(1.0);

    int32_t finiteCount = 0;
    for (int32_t n = 0; n < idCount; ++n) {
        if (IsFinite(positions[ids[n]]))
            ++finiteCount;
    }
    if (finiteCount == 0)
        return meter.Report(1.0);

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
    const auto findBuckets = [&](int32_t first, int32_t last) {
        for (int32_t n = first; n < last; ++n) {
            const ObjVec3& p = positions[ids[n]];
            bucket[n] = IsFinite(p) ? HomeBucket(p) : -1;
        }
    };
    auto bucketOf = [bucket](int32_t n, auto&& visit) {
        if (bucket[n] >= 0)
            visit(bucket[n]);
    };
    const auto entryOf = [&](int32_t n) {
        const ObjVec3& p = positions[ids[n]];
        return Entry { p.x, p.y, p.z, ids[n] };
    };
    if (!MeteredChunks(idCount, meter.Span(0.0, 0.3), findBuckets)
        || CountByKey(idCount, start, m_bucketCount, bucketOf, meter.Span(0.3, 0.6)) < 0
        || !PlaceByKey(idCount, start, m_bucketCount, m_entries.GetData(), bucketOf, entryOf,
            meter.Span(0.6, 1.0))) {
        Clear();
        return false;
    }
    return true;
}

namespace {

// The occupied-cell table: a word per slot, 0 when empty, else a fingerprint of the cell's
// key with kShared set once a second position falls into it. Two cells with one
// fingerprint meeting in a probe sequence count as one, which can only make a position
// look crowded: never alone when it is not.
constexpr uint32_t kShared = 0x80000000u;

uint32_t Fingerprint(uint64_t mixed)
{
    const uint32_t print = static_cast<uint32_t>(mixed) & ~kShared;
    return print == 0 ? 1 : print;
}

} // namespace

int32_t CPositionGrid::MarkAlone(const ObjVec3* positions, int32_t count, float tolerance,
    uint8_t* alone, const CStageMeter& meter, CChunkPool* pool)
{
    Clear();
    PooledChunks(pool, count, {}, [alone](int32_t first, int32_t last) {
        std::memset(alone + first, 0, static_cast<std::size_t>(last - first));
    });
    if (!SetCells(tolerance))
        return meter.Report(1.0) ? 0 : -1;
    std::atomic<int32_t> finiteCount { 0 };
    PooledChunks(pool, count, {}, [&](int32_t first, int32_t last) {
        int32_t finite = 0;
        for (int32_t v = first; v < last; ++v)
            finite += IsFinite(positions[v]) ? 1 : 0;
        finiteCount.fetch_add(finite, std::memory_order_relaxed);
    });
    if (finiteCount.load() == 0)
        return meter.Report(1.0) ? 0 : -1;

    // At least twice as many slots as positions, a power of two, keeps probing short.
    int bits = 1;
    while ((uint64_t { 1 } << bits) < 2 * static_cast<uint64_t>(finiteCount.load()))
        ++bits;
    if (bits > 30)
        AfxThrowMemoryException();
    const uint64_t mask = (uint64_t { 1 } << bits) - 1;
    CArray<uint32_t> cells;
    cells.SetSizeForOverwrite(static_cast<int32_t>(mask + 1));
    uint32_t* table = cells.GetData();
    // Tens of megabytes of fresh memory at 4M positions: cleared in chunks, so that a
    // request to stop is seen meanwhile.
    if (!PooledChunks(pool, static_cast<int32_t>(mask + 1), meter.Span(0.0, 0.1),
            [&](int32_t first, int32_t last) { std::fill(table + first, table + last, 0u); }))
        return -1;
    // The slot of a cell's entry, or of the empty slot where it would go.
    auto slotOf = [&](uint64_t mixed) {
        const uint32_t print = Fingerprint(mixed);
        uint64_t slot = mixed >> (64 - bits);
        while (table[slot] != 0 && (table[slot] & ~kShared) != print)
            slot = (slot + 1) & mask;
        return slot;
    };
    auto mixedOf = [&](const ObjVec3& p) {
        return Mixed(CellFloor(static_cast<double>(p.x) * m_invCell),
            CellFloor(static_cast<double>(p.y) * m_invCell),
            CellFloor(static_cast<double>(p.z) * m_invCell));
    };
    const auto occupy = [&](int32_t first, int32_t last) {
        for (int32_t v = first; v < last; ++v) {
            const ObjVec3& p = positions[v];
            if (!IsFinite(p))
                continue;
            const uint64_t mixed = mixedOf(p);
            uint32_t& entry = table[slotOf(mixed)];
            entry = entry == 0 ? Fingerprint(mixed) : entry | kShared;
        }
    };
    // The same on several threads: each owns a range of slots and takes, in position
    // order, the positions whose probe starts and ends in its range; a probe that would
    // run past the range's end is left over, and the leftovers are taken afterwards, in
    // order, on one thread. No slot is written by two threads, and no atomic operation is
    // needed (whose cache misses cannot overlap as plain ones do). Where the positions of
    // one range are taken in another order than on one thread can only matter where two
    // cells of one fingerprint meet in a probe sequence: which of them came first decides
    // where the other lands, and so, at worst, whether a position looks crowded. A crowded
    // position is merely grouped exactly later on, so no match can change.
    const auto occupyInRanges = [&]() {
        CArray<uint64_t> mixedList;
        mixedList.SetSizeForOverwrite(count);
        uint64_t* mixedOfVertex = mixedList.GetData();
        PooledChunks(pool, count, {}, [&](int32_t first, int32_t last) {
            for (int32_t v = first; v < last; ++v) {
                const ObjVec3& p = positions[v];
                mixedOfVertex[v] = IsFinite(p) ? mixedOf(p) : 0;
            }
        });
        const int32_t ranges = pool->Threads();
        const uint64_t width
            = (mask + 1 + static_cast<uint64_t>(ranges) - 1) / static_cast<uint64_t>(ranges);
        std::vector<std::vector<int32_t>> leftOver(static_cast<std::size_t>(ranges));
        // Each range walks every position: told once per chunk of them, from every thread.
        const CStageMeter occupyMeter = meter.Span(0.1, 0.55);
        const double walks = static_cast<double>(count) * ranges;
        std::atomic<int64_t> walked { 0 };
        std::atomic<bool> stopped { false };
        pool->Run(ranges, [&](int range) {
            const uint64_t low = width * static_cast<uint64_t>(range);
            const uint64_t high = std::min(mask + 1, low + width);
            std::vector<int32_t>& left = leftOver[static_cast<std::size_t>(range)];
            for (int32_t v = 0; v < count; ++v) {
                if (v % kMeteredChunk == kMeteredChunk - 1) {
                    const int64_t now = walked.fetch_add(kMeteredChunk) + kMeteredChunk;
                    if (stopped.load(std::memory_order_relaxed)
                        || !occupyMeter.Report(std::min(1.0, static_cast<double>(now) / walks))) {
                        stopped.store(true, std::memory_order_relaxed);
                        return;
                    }
                }
                const uint64_t mixed = mixedOfVertex[v];
                uint64_t slot = mixed >> (64 - bits);
                if (slot < low || slot >= high || !IsFinite(positions[v]))
                    continue;
                const uint32_t print = Fingerprint(mixed);
                while (slot < high && table[slot] != 0 && (table[slot] & ~kShared) != print)
                    ++slot;
                if (slot == high) {
                    left.push_back(v);
                    continue;
                }
                uint32_t& entry = table[slot];
                entry = entry == 0 ? print : entry | kShared;
            }
        });
        if (stopped.load())
            return false;
        for (const std::vector<int32_t>& left : leftOver) {
            for (const int32_t v : left)
                occupy(v, v + 1);
        }
        return occupyMeter.Report(1.0);
    };
    if (!(Spreads(pool) ? occupyInRanges() : MeteredChunks(count, meter.Span(0.1, 0.55), occupy)))
        return -1;

    // A position is alone when its own cell holds it alone and no other cell within its
    // reach is occupied: its own entry is met, so more than one occupant means company.
    // Another position closer than the tolerance lies in a cell within this one's reach,
    // and this one in a cell within its reach: neither is then alone.
    std::atomic<int32_t> crowdedCount { 0 };
    const auto settle = [&](int32_t first, int32_t last) {
        int32_t crowded = 0;
        for (int32_t v = first; v < last; ++v) {
            const ObjVec3& p = positions[v];
            if (!IsFinite(p))
                continue;
            int occupants = 0;
            ForEachCellNear(p, [&](int64_t kx, int64_t ky, int64_t kz) {
                const uint32_t entry = table[slotOf(Mixed(kx, ky, kz))];
                occupants += entry == 0 ? 0 : ((entry & kShared) != 0 ? 2 : 1);
                return occupants < 2;
            });
            alone[v] = occupants < 2 ? 1 : 0;
            crowded += occupants < 2 ? 0 : 1;
        }
        crowdedCount.fetch_add(crowded, std::memory_order_relaxed);
    };
    return PooledChunks(pool, count, meter.Span(0.55, 1.0), settle) ? crowdedCount.load() : -1;
}
