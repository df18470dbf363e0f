/*
 * Groups vertices by exact position in one pass, using an open-addressed hash table of vertex
 * indices. Each position is hashed to a starting slot and probed onward until its equal or an
 * empty slot turns up. Vertices go in ascending order, so the index stored for a position is its
 * lowest.
 */
#include "topology/spots.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace {

// FindSpots compares with ==, which holds for zeros of either sign, so their hashes must agree
// too.
uint64_t Bits(double x)
{
    // +0 and -0 alike.
    const double y = x == 0.0 ? 0.0 : x;
    uint64_t bits = 0;
    std::memcpy(&bits, &y, sizeof bits);
    return bits;
}

uint64_t HashPoint(const ObjPoint& p)
{
    uint64_t h = Bits(p.x) * 0x9E3779B97F4A7C15ULL;
    h = (h ^ (h >> 31) ^ Bits(p.y)) * 0xC2B2AE3D27D4EB4FULL;
    h = (h ^ (h >> 29) ^ Bits(p.z)) * 0x165667B19E3779F9ULL;
    // The caller's mask keeps only low bits, which round coordinates such as 1.0 leave zero after
    // multiplying; this folds the high bits down.
    return h ^ (h >> 32);
}

} // namespace

int32_t SpotTableSize(int32_t vertices)
{
    // 100 vertices give 256 slots: at most half full, so probing stays short and meets an empty
    // slot.
    int32_t size = 16;
    while (size < 2 * vertices && size < (1 << 30))
        size *= 2;
    return size;
}

void FindSpots(const CPolyMesh& mesh, CArray<int32_t>& spot, CArray<int32_t>* table)
{
    const int32_t count = mesh.m_positions.GetCount();
    const ObjPoint* points = mesh.m_positions.GetData();
    if (spot.GetCount() != count)
        spot.SetSizeForOverwrite(count);
    // Each slot holds the first vertex of a distinct position, or -1; a larger table given
    // finds the same spots.
    CArray<int32_t> ownTable;
    CArray<int32_t>& slotArray = table != nullptr ? *table : ownTable;
    if (slotArray.GetCount() < SpotTableSize(count))
        slotArray.SetSizeForOverwrite(SpotTableSize(count));
    const int32_t size = slotArray.GetCount();
    assert((size & (size - 1)) == 0);
    const auto mask = static_cast<uint64_t>(size - 1);
    // A table passed in may still hold indices from an earlier mesh.
    std::fill(slotArray.GetData(), slotArray.GetData() + size, -1);
    int32_t* slots = slotArray.GetData();
    for (int32_t v = 0; v < count; ++v) {
        const ObjPoint& p = points[v];
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) {
            spot[v] = v;
            continue;
        }
        uint64_t slot = HashPoint(p) & mask;
        for (;; slot = (slot + 1) & mask) {
            const int32_t first = slots[slot];
            if (first < 0) {
                slots[slot] = v;
                spot[v] = v;
                break;
            }
            const ObjPoint& q = points[first];
            if (q.x == p.x && q.y == p.y && q.z == p.z) {
                spot[v] = first;
                break;
            }
        }
    }
}
