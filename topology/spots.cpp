#include "topology/spots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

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
    return h ^ (h >> 32);
}

} // namespace

void FindSpots(const CPolyMesh& mesh, CArray<int32_t>& spot)
{
    const int32_t count = mesh.m_positions.GetCount();
    const ObjPoint* points = mesh.m_positions.GetData();
    spot.SetSizeForOverwrite(count);
    int32_t size = 16;
    while (size < 2 * count && size < (1 << 30))
        size *= 2;
    const auto mask = static_cast<uint64_t>(size - 1);
    // Each slot holds the first vertex of a distinct position, or -1.
    CArray<int32_t> table;
    table.SetSizeForOverwrite(size);
    std::fill(table.GetData(), table.GetData() + size, -1);
    int32_t* slots = table.GetData();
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
