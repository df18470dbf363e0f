#include "preserve/face_table.h"

#include "common/pooled_chunks.h"
#include "common/progress_relay.h"
#include "framework/prefetch.h"
#include "preserve/range_gather.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

template <class Listed, class Term>
bool CUvFaceTable::BuildOf(const CPolyMesh& uv, int32_t listed, Listed&& isListed, Term&& term,
    const CStageMeter& meter, int threads)
{
    const int32_t faces = uv.FaceCount();
    m_faces = listed;
    // At most 2^30 heads: a count of them still fits an int32_t.
    const int bits = std::clamp(
        static_cast<int>(std::bit_width(static_cast<uint32_t>(std::max(listed, 1) - 1))), 1, 30);
    m_shift = 64 - bits;
    m_heads.SetSizeForOverwrite(int32_t { 1 } << bits);
    m_links.SetSizeForOverwrite(faces);
    if (threads > 1 && faces >= kMeteredChunk) {
        CChunkPool pool(threads);
        if (pool.Threads() > 1) {
            const bool chained = ChainOnThreads(pool, uv, isListed, term, meter);
            if (!chained)
                Clear();
            return chained;
        }
    }
    std::memset(
        m_heads.GetData(), 0xFF, sizeof(int32_t) * static_cast<std::size_t>(m_heads.GetCount()));
    int32_t* heads = m_heads.GetData();
    Link* links = m_links.GetData();
    const int32_t* corners = uv.m_cornerVertices.GetData();
    // Every face's head is a cache miss once the table outgrows the cache: keys are
    // worked out some faces ahead and their heads asked for then.
    struct Keyed {
        uint64_t key;
        bool listed;
    };
    Keyed ring[kAheadRing] {};
    const auto keyOf = [&](int32_t f) {
        Keyed& keyed = ring[f % kAheadRing];
        keyed.listed = isListed(f);
        if (keyed.listed) {
            uint64_t key = KeyStart(uv.CornerCount(f));
            for (int32_t c = uv.FirstCorner(f), end = uv.FirstCorner(f + 1); c < end; ++c)
                key += KeyTerm(term(corners[c]));
            keyed.key = key;
            Prefetch(heads + Bucket(keyed.key));
        }
    };
    // From the back, so that every chain runs in file order.
    for (int32_t f = faces - 1; f >= 0 && f >= faces - kKeyAhead; --f)
        keyOf(f);
    const bool built = MeteredChunksBackwards(faces, meter, [&](int32_t first, int32_t last) {
        for (int32_t f = last - 1; f >= first; --f) {
            if (f >= kKeyAhead)
                keyOf(f - kKeyAhead);
            // The links of faces left out are never read (no chain leads to them), nor are
            // their pages touched.
            const Keyed keyed = ring[f % kAheadRing];
            if (!keyed.listed)
                continue;
            const uint32_t bucket = Bucket(keyed.key);
            links[f] = { heads[bucket], static_cast<uint32_t>(keyed.key) };
            heads[bucket] = f;
        }
    });
    if (!built)
        Clear();
    return built;
}

// The faces' keys worked out in chunks on every thread, their numbers then gathered by
// ranges of buckets (each range's in file order), then each thread chains the faces of its
// own range from the back, so that every chain runs in file order and every head and link
// is written by one thread: the table BuildOf makes on one.
template <class Listed, class Term>
bool CUvFaceTable::ChainOnThreads(
    CChunkPool& pool, const CPolyMesh& uv, Listed&& isListed, Term&& term, const CStageMeter& meter)
{
    const int32_t faces = uv.FaceCount();
    const int32_t* corners = uv.m_cornerVertices.GetData();
    const auto ranges = static_cast<uint32_t>(pool.Threads());
    const auto bucketCount = static_cast<uint32_t>(m_heads.GetCount());
    const uint32_t width = (bucketCount + ranges - 1) / ranges;
    // Each listed face's bucket and check, kept in its link until the chains are made:
    // no array of keys beside the table.
    Link* links = m_links.GetData();
    const bool keyed
        = PooledChunks(&pool, faces, meter.Span(0.0, 0.4), [&](int32_t from, int32_t to) {
              for (int32_t f = from; f < to; ++f) {
                  if (!isListed(f))
                      continue;
                  uint64_t key = KeyStart(uv.CornerCount(f));
                  for (int32_t k = uv.FirstCorner(f), last = uv.FirstCorner(f + 1); k < last; ++k)
                      key += KeyTerm(term(corners[k]));
                  links[f] = { static_cast<int32_t>(Bucket(key)), static_cast<uint32_t>(key) };
              }
          });
    CArray<int32_t> byRange;
    std::vector<int32_t> rangeStart;
    if (!keyed
        || !GatherByRanges(
            pool, faces, ranges,
            [&](int32_t f) {
                return isListed(f)
                    ? static_cast<int32_t>(static_cast<uint32_t>(links[f].next) / width)
                    : -1;
            },
            meter, byRange, rangeStart))
        return false;
    const int32_t* order = byRange.GetData();
    if (meter.Stopped() || !meter.Report(0.7))
        return false;
    int32_t* heads = m_heads.GetData();
    pool.Run(static_cast<int>(ranges), [&](int range) {
        const auto r = static_cast<uint32_t>(range);
        const uint32_t low = std::min(r * width, bucketCount);
        const uint32_t high = std::min(low + width, bucketCount);
        std::memset(heads + low, 0xFF, sizeof(int32_t) * (high - low));
        for (int32_t j = rangeStart[r + 1]; j-- > rangeStart[r];) {
            const int32_t f = order[j];
            const auto bucket = static_cast<uint32_t>(links[f].next);
            links[f].next = heads[bucket];
            heads[bucket] = f;
        }
    });
    return !meter.Stopped() && meter.Report(1.0);
}

void CUvFaceTable::Clear()
{
    m_faces = 0;
    m_shift = 63;
    m_heads.RemoveAll();
    m_links.RemoveAll();
}

bool CUvFaceTable::Build(const CPolyMesh& uv, const CStageMeter& meter, int threads)
{
    return BuildOf(
        uv, uv.FaceCount(), [&](int32_t f) { return uv.HasTexture(f); },
        [](int32_t vertex) { return vertex; }, meter, threads);
}

bool CUvFaceTable::BuildBySpot(
    const CPolyMesh& uv, const int32_t* spotOf, const CStageMeter& meter, int threads)
{
    const int32_t* corners = uv.m_cornerVertices.GetData();
    const int32_t faces = uv.FaceCount();
    CArray<uint8_t> listedFaces;
    listedFaces.SetSizeForOverwrite(faces);
    uint8_t* listed = listedFaces.GetData();
    int32_t count = 0;
    const bool marked
        = MeteredChunks(faces, meter.Span(0.0, 0.5), [&](int32_t first, int32_t last) {
              for (int32_t f = first; f < last; ++f) {
                  bool moved = false;
                  bool onNothing = false;
                  for (int32_t c = uv.FirstCorner(f), end = uv.FirstCorner(f + 1); c < end; ++c) {
                      moved = moved || spotOf[corners[c]] != corners[c];
                      onNothing = onNothing || spotOf[corners[c]] < 0;
                  }
                  listed[f] = moved && !onNothing && uv.HasTexture(f) ? 1 : 0;
                  count += listed[f];
              }
          });
    if (!marked) {
        Clear();
        return false;
    }
    return BuildOf(
        uv, count, [&](int32_t f) { return listed[f] != 0; },
        [&](int32_t vertex) { return spotOf[vertex]; }, meter.Span(0.5, 1.0), threads);
}
