#include "preserve/vertex_search.h"

#include "framework/prefetch.h"
#include "framework/side_task.h"
#include "framework/thread_count.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <optional>
#include <vector>

namespace {

// Below this many vertices, a second thread costs more than it saves.
constexpr int32_t kSplitThreshold = 1 << 16;

// Fills near[] for sculpt vertices [begin, end); true when some have several spots.
bool FindNear(
    const CPointGrid& grid, const ObjPoint* positions, int32_t* near, int32_t begin, int32_t end)
{
    bool anySeveral = false;
    // Every bucket a search walks is a cache miss, then its first points another: both are
    // asked for some vertices ahead, each vertex's buckets found once.
    constexpr int32_t kPointsAhead = kKeyAhead / 2;
    CPointGrid::NearBuckets ring[kAheadRing] {};
    WorkAhead(
        begin, end, kKeyAhead,
        [&](int32_t v) {
            CPointGrid::NearBuckets& ahead = ring[v % kAheadRing];
            grid.FindBuckets(positions[v], ahead);
            grid.PrefetchStarts(ahead);
        },
        [&](int32_t v) {
            if (v + kPointsAhead < end)
                grid.PrefetchPoints(ring[(v + kPointsAhead) % kAheadRing]);
            int32_t found = kNearNone;
            grid.ForEachIn(ring[v % kAheadRing], positions[v], [&](int32_t spot) {
                found = found == kNearNone ? spot : kNearSeveral;
                return found != kNearSeveral;
            });
            near[v] = found;
            anySeveral = anySeveral || found == kNearSeveral;
        });
    return anySeveral;
}

} // namespace

std::unique_ptr<UvSide> PrepareUvSide(
    const CPolyMesh& uv, double tolerance, const CStageMeter& meter)
{
    auto side = std::make_unique<UvSide>();
    bool gridBuilt = false;
    // A third of the threads for the table, the rest for the grid, which takes longer.
    const int tableThreads = std::max(1, ThreadCount() / 3);
    const int threads = std::max(1, ThreadCount() - tableThreads);
    {
        CSideTask grid([&] {
            gridBuilt = side->grid.Build(
                uv.m_positions.GetData(), uv.m_positions.GetCount(), tolerance, meter, threads);
        });
        if (!side->table.Build(uv, meter, tableThreads))
            return nullptr;
    }
    if (!gridBuilt && !meter.Stopped()
        && !side->grid.Build(
            uv.m_positions.GetData(), uv.m_positions.GetCount(), tolerance, meter, threads))
        return nullptr;
    if (meter.Stopped())
        return nullptr;
    return side;
}

std::unique_ptr<NearSpots> SearchNearSpots(
    std::unique_ptr<UvSide> uvSide, const CPolyMesh& sculpt, const CStageMeter& meter, int threads)
{
    assert(uvSide != nullptr && threads >= 1);
    auto found = std::make_unique<NearSpots>();
    const int32_t count = sculpt.m_positions.GetCount();
    // Written whole: not zeroed first, a wasted pass over megabytes.
    found->near.SetSizeForOverwrite(count);
    const CPointGrid& grid = uvSide->grid;
    const ObjPoint* positions = sculpt.m_positions.GetData();
    int32_t* near = found->near.GetData();
    std::atomic<int32_t> nextChunk { 0 };
    std::atomic<int32_t> searched { 0 };
    std::atomic<bool> anySeveral { false };
    std::atomic<bool> stopped { false };
    // Chunks in order, until none is left or the meter asked to stop.
    const auto take = [&] {
        for (;;) {
            const int64_t from
                = int64_t { nextChunk.fetch_add(1, std::memory_order_relaxed) } * kMeteredChunk;
            if (from >= count || stopped.load(std::memory_order_relaxed))
                return;
            const auto begin = static_cast<int32_t>(from);
            const int32_t end = count - begin > kMeteredChunk ? begin + kMeteredChunk : count;
            if (FindNear(grid, positions, near, begin, end))
                anySeveral.store(true, std::memory_order_relaxed);
            const int32_t done
                = searched.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin);
            if (!meter.Report(static_cast<double>(done) / count)) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
        }
    };
    {
        const int helpers = count < kSplitThreshold ? 0 : threads - 1;
        std::vector<std::optional<CSideTask>> others(static_cast<std::size_t>(helpers));
        for (auto& other : others)
            other.emplace(take);
        take();
        for (auto& other : others)
            other->Rethrow();
    }
    if (stopped.load())
        return nullptr;
    assert(searched.load() == count);
    found->anySeveral = anySeveral.load(std::memory_order_relaxed);
    found->uvSide = std::move(uvSide);
    return found;
}
