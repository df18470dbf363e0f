#include "transfer/face_candidates.h"

#include "common/pooled_chunks.h"
#include "framework/prefetch.h"
#include "framework/side_task.h"
#include "transfer/vertex_distance.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <optional>

namespace {

bool IsFinite(const ObjVec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Equal positions hash alike: adding +0 turns -0 into +0, the one value two spellings
// share.
uint64_t PositionHash(const ObjVec3& p)
{
    const uint64_t x = std::bit_cast<uint32_t>(p.x + 0.0f);
    const uint64_t y = std::bit_cast<uint32_t>(p.y + 0.0f);
    const uint64_t z = std::bit_cast<uint32_t>(p.z + 0.0f);
    uint64_t h = (x | y << 32) * 0x9E3779B97F4A7C15u;
    h ^= (z + (h >> 29)) * 0xBF58476D1CE4E5B9u;
    return h ^ h >> 32;
}

// Compared as floats, not as bits, so -0 equals +0 just as in PositionHash. A NaN would not even
// equal itself, so positions that are not finite must stay out of the table.
bool SamePosition(const ObjVec3& a, const ObjVec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

ObjVec3 PositionOf(const CPositionGrid::Entry& e)
{
    return { e.x, e.y, e.z };
}

// Points each visited spot at its grandparent on the way up, which shortens later searches. Unions
// hang the larger root under the smaller, so the root is the lowest spot of its component.
int32_t Root(int32_t* parent, int32_t s)
{
    while (parent[s] != s) {
        parent[s] = parent[parent[s]];
        s = parent[s];
    }
    return s;
}

// How many slots, a power of two at least twice `count`, an open-addressing table needs.
int SlotBits(int32_t count)
{
    // Starting at 1 keeps the callers' shift by 64 - bits below the width of the hash. For a count
    // of 5 the loop stops at 4: 16 is the first power of two not below 10.
    int bits = 1;
    while ((int64_t { 1 } << bits) < 2 * static_cast<int64_t>(count))
        ++bits;
    if (bits > 30)
        AfxThrowMemoryException();
    return bits;
}

} // namespace

bool CFaceCandidates::Build(const ObjVec3* positions, int32_t positionCount, const ObjQuad* faces,
    int32_t faceCount, float tolerance, const CStageMeter& meter, CChunkPool* pool)
{
    m_positions = positions;
    m_positionCount = positionCount;
    m_faces = faces;
    m_limit = static_cast<double>(tolerance);
    m_kind.RemoveAll();
    m_keys.RemoveAll();
    m_crowdKey.RemoveAll();
    if (positionCount > 0)
        m_kind.SetSizeForOverwrite(positionCount);
    // The face lists by vertex are what the lists by key come to whenever each vertex is
    // its own key, which is the rule for a sculpt without two vertices on one spot: with
    // threads to spare they are built on a thread of their own beside the grouping below,
    // and built again by key only when some vertex shares its key. They tell no progress
    // of their own, but stop when asked.
    bool earlyBuilt = false;
    std::optional<CSideTask> early;
    if (Spreads(pool)) {
        early.emplace([&] {
            earlyBuilt
                = m_facesOf.Build(faces, faceCount, positionCount, nullptr, meter.Span(0.0, 0.0));
        });
    }
    // Most vertices stand alone: settled once for all of them, their own face list is the
    // whole answer, and only the others need grouping.
    const int32_t crowdedCount = m_crowdGrid.MarkAlone(
        positions, positionCount, tolerance, m_kind.GetData(), meter.Span(0.0, 0.3), pool);
    if (crowdedCount < 0)
        return false;
    if (crowdedCount > 0 && !GroupCrowdedVertices(crowdedCount, tolerance, meter.Span(0.3, 0.5)))
        return false;
    if (early) {
        early->Rethrow();
        if (EveryVertexItsOwnKey(pool))
            return earlyBuilt && meter.Report(1.0);
        if (meter.Stopped())
            return false;
    }
    return m_facesOf.Build(faces, faceCount, positionCount, Keys(), meter.Span(0.5, 1.0), pool);
}

bool CFaceCandidates::EveryVertexItsOwnKey(CChunkPool* pool) const
{
    if (m_keys.GetCount() == 0)
        return true;
    const int32_t* key = m_keys.GetData();
    std::atomic<bool> own { true };
    PooledChunks(pool, m_positionCount, {}, [&](int32_t first, int32_t last) {
        for (int32_t v = first; v < last; ++v) {
            if (key[v] != v) {
                own.store(false, std::memory_order_relaxed);
                return;
            }
        }
    });
    return own.load();
}

bool CFaceCandidates::GroupCrowdedVertices(
    int32_t crowdedCount, float tolerance, const CStageMeter& meter)
{
    const ObjVec3* positions = m_positions;
    const int32_t positionCount = m_positionCount;
    uint8_t* kind = m_kind.GetData();
    m_keys.SetSizeForOverwrite(positionCount);
    int32_t* key = m_keys.GetData();
    for (int32_t v = 0; v < positionCount; ++v)
        key[v] = v;

    // The crowded vertices and their distinct positions (spots), through a table of open
    // addressing over the positions.
    CArray<int32_t> crowdedList;
    CArray<int32_t> spotOfList;
    CArray<ObjVec3> spotPositionList;
    CArray<int32_t> spotVertexList;
    crowdedList.SetSizeForOverwrite(crowdedCount);
    spotOfList.SetSizeForOverwrite(crowdedCount);
    spotPositionList.SetSizeForOverwrite(crowdedCount);
    spotVertexList.SetSizeForOverwrite(crowdedCount);
    int32_t* crowded = crowdedList.GetData();
    int32_t* spotOf = spotOfList.GetData();
    ObjVec3* spotPosition = spotPositionList.GetData();
    int32_t* spotVertex = spotVertexList.GetData();
    int32_t spotCount = 0;
    {
        const int bits = SlotBits(crowdedCount);
        const uint64_t mask = (uint64_t { 1 } << bits) - 1;
        CArray<int32_t> slotList;
        slotList.SetSizeForOverwrite(static_cast<int32_t>(mask + 1));
        int32_t* slot = slotList.GetData();
        std::fill(slot, slot + mask + 1, -1);
        int32_t c = 0;
        for (int32_t v = 0; v < positionCount; ++v) {
            // MarkAlone leaves kNothingNear on the crowded vertices too; a finite position tells
            // them from those that keep that kind for good.
            const ObjVec3& p = positions[v];
            if (kind[v] != kNothingNear || !IsFinite(p))
                continue;
            uint64_t at = PositionHash(p) >> (64 - bits);
            // At most half the slots ever fill, so the probe for a new position is sure to reach
            // an empty one.
            while (slot[at] >= 0 && !SamePosition(spotPosition[slot[at]], p))
                at = (at + 1) & mask;
            if (slot[at] < 0) {
                slot[at] = spotCount;
                spotPosition[spotCount] = p;
                spotVertex[spotCount] = v;
                ++spotCount;
            }
            crowded[c] = v;
            spotOf[c] = slot[at];
            ++c;
        }
        assert(c == crowdedCount);
    }

    // Which spots lie near which: components of the near relation, and whether each is a
    // clique (every spot in it has all of it near, itself included).
    CArray<int32_t> idList;
    idList.SetSizeForOverwrite(spotCount);
    for (int32_t s = 0; s < spotCount; ++s)
        idList.GetData()[s] = s;
    if (!m_crowdGrid.Build(
            spotPosition, idList.GetData(), spotCount, tolerance, meter.Span(0.0, 0.5)))
        return false;
    CArray<int32_t> parentList;
    CArray<int32_t> nearCountList;
    parentList.SetSizeForOverwrite(spotCount);
    nearCountList.SetSizeForOverwrite(spotCount);
    int32_t* parent = parentList.GetData();
    int32_t* nearCount = nearCountList.GetData();
    std::copy_n(idList.GetData(), spotCount, parent);
    for (int32_t s = 0; s < spotCount; ++s) {
        const ObjVec3& p = spotPosition[s];
        // The spot meets itself in the grid at distance 0, so the count includes it, as the
        // component's size does.
        int32_t near = 0;
        m_crowdGrid.ForEachNear(p, [&](const CPositionGrid::Entry& e) {
            if (VertexDistance(p, PositionOf(e)) < m_limit) {
                ++near;
                const int32_t a = Root(parent, s);
                const int32_t b = Root(parent, e.id);
                parent[std::max(a, b)] = std::min(a, b);
            }
            return true;
        });
        nearCount[s] = near;
    }
    CArray<int32_t> sizeList;
    sizeList.SetSize(spotCount);
    int32_t* size = sizeList.GetData();
    for (int32_t s = 0; s < spotCount; ++s)
        ++size[Root(parent, s)];
    CArray<uint8_t> cliqueList;
    cliqueList.SetSizeForOverwrite(spotCount);
    uint8_t* clique = cliqueList.GetData();
    std::fill(clique, clique + spotCount, uint8_t { 1 });
    bool anyCrowd = false;
    for (int32_t s = 0; s < spotCount; ++s) {
        const int32_t r = Root(parent, s);
        // Whatever is near a spot is in its component, so equal numbers mean that it is near all
        // of it. Three spots on a line at 0, 0.6 and 1.2 tolerances count 2, 3 and 2 against a
        // size of 3: the ends fall short, and the component is a crowd. The first two alone would
        // count 2 and 2 against 2, a clique.
        if (nearCount[s] != size[r]) {
            clique[r] = 0;
            anyCrowd = true;
        }
    }

    for (int32_t c = 0; c < crowdedCount; ++c) {
        const int32_t v = crowded[c];
        const int32_t s = spotOf[c];
        const int32_t r = Root(parent, s);
        // A clique takes the first vertex of its lowest spot as the key for all its spots, which
        // brings their faces into one list. Spots of a crowd keep a key each, since a shared list
        // would also name faces beyond the tolerance.
        kind[v] = clique[r] != 0 ? kOnSpot : kInCrowd;
        key[v] = spotVertex[clique[r] != 0 ? r : s];
    }
    // The grid is searched again only from crowds; spots of cliques in it are never near
    // them, so they may stay.
    if (anyCrowd) {
        // Indexed by spot number, which is the id the grid hands back in LookAround.
        m_crowdKey.SetSizeForOverwrite(spotCount);
        std::copy_n(spotVertex, spotCount, m_crowdKey.GetData());
    } else {
        // No vertex is kInCrowd, so LookAround will not search the grid, and it need not hold the
        // spots.
        m_crowdGrid.Build(nullptr, nullptr, 0, tolerance);
    }
    return meter.Report(1.0);
}

CFaceCandidates::Near CFaceCandidates::LookAround(int32_t vertex, int slot, CWalk& walk) const
{
    switch (m_kind.GetData()[vertex]) {
    case kOnSpot: {
        const int32_t key = m_keys.GetData()[vertex];
        return { m_facesOf.Count(key), key };
    }
    case kInCrowd: {
        CWalk::CScratch& keys = walk.m_nearKeys[slot];
        keys.Clear();
        const ObjVec3& p = m_positions[vertex];
        int32_t count = 0;
        m_crowdGrid.ForEachNear(p, [&](const CPositionGrid::Entry& e) {
            if (VertexDistance(p, PositionOf(e)) < m_limit) {
                const int32_t key = m_crowdKey.GetData()[e.id];
                keys.Push(key);
                count += m_facesOf.Count(key);
            }
            return true;
        });
        return { count, -1 };
    }
    default:
        return { 0, -1 };
    }
}

// The walk's heap keeps its smallest face on top.
constexpr auto kLaterFace = [](const auto& a, const auto& b) { return a.face > b.face; };

void CFaceCandidates::StartUnion(int slot, CWalk& walk) const
{
    assert(slot >= 0 && slot < 4);
    CWalk::CScratch& keys = walk.m_nearKeys[slot];
    const int32_t listCount = keys.Count();
    if (walk.m_heads.GetCount() < listCount) {
        walk.m_heads.SetSizeForOverwrite(listCount);
        walk.m_listAt.SetSizeForOverwrite(listCount);
        walk.m_listEnd.SetSizeForOverwrite(listCount);
    }
    CWalk::Head* heads = walk.m_heads.GetData();
    walk.m_headCount = 0;
    walk.m_lastGiven = -1;
    for (int32_t l = 0; l < listCount; ++l) {
        const int32_t key = keys.begin()[l];
        const int32_t* at = m_facesOf.Begin(key);
        const int32_t* end = m_facesOf.End(key);
        if (at == end)
            continue;
        heads[walk.m_headCount++] = { *at, l };
        walk.m_listAt.GetData()[l] = at + 1;
        walk.m_listEnd.GetData()[l] = end;
    }
    std::make_heap(heads, heads + walk.m_headCount, kLaterFace);
}

bool CFaceCandidates::NextInUnion(CWalk& walk, int32_t& face)
{
    CWalk::Head* heads = walk.m_heads.GetData();
    const int32_t** at = walk.m_listAt.GetData();
    const int32_t* const* end = walk.m_listEnd.GetData();
    while (walk.m_headCount > 0) {
        std::pop_heap(heads, heads + walk.m_headCount, kLaterFace);
        const CWalk::Head top = heads[walk.m_headCount - 1];
        if (at[top.list] != end[top.list]) {
            heads[walk.m_headCount - 1] = { *at[top.list]++, top.list };
            std::push_heap(heads, heads + walk.m_headCount, kLaterFace);
        } else {
            --walk.m_headCount;
        }
        // A face on several of the spots comes once from each of their lists, one after
        // the other.
        if (top.face != walk.m_lastGiven) {
            walk.m_lastGiven = top.face;
            face = top.face;
            return true;
        }
    }
    return false;
}

void CFaceCandidates::Prefetch(int32_t vertex) const
{
    if (vertex < 0 || vertex >= m_positionCount)
        return;
    const uint8_t kind = m_kind.GetData()[vertex];
    // The keys near a crowd vertex are known only after a grid search, and kNothingNear has no
    // faces to load.
    if (kind != kAlone && kind != kOnSpot)
        return;
    const int32_t key = kind == kAlone ? vertex : m_keys.GetData()[vertex];
    // A long list (a pole) is seldom the one walked; its first faces are enough.
    const int32_t* j = m_facesOf.Begin(key);
    const int32_t* end = std::min(m_facesOf.End(key), j + 8);
    for (; j < end; ++j)
        ::Prefetch(m_faces + *j);
}
