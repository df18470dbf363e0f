#include "transfer/position_grid.h"

#include "framework/chunk_pool.h"

#include "support/lehmer.h"
#include "transfer/vertex_distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The indexed positions closer than the tolerance to `p`, by trying every one.
std::vector<int32_t> NearLiteral(
    const std::vector<ObjVec3>& positions, const ObjVec3& p, float tolerance)
{
    std::vector<int32_t> near;
    for (int32_t i = 0; i < static_cast<int32_t>(positions.size()); ++i) {
        if (VertexDistance(positions[static_cast<std::size_t>(i)], p)
            < static_cast<double>(tolerance))
            near.push_back(i);
    }
    return near;
}

// What the grid offers, judged by the same distance; no entry may come twice.
std::vector<int32_t> NearByGrid(const CPositionGrid& grid, const ObjVec3& p, float tolerance)
{
    std::vector<int32_t> offered;
    std::vector<int32_t> near;
    grid.ForEachNear(p, [&](const CPositionGrid::Entry& e) {
        offered.push_back(e.id);
        if (VertexDistance({ e.x, e.y, e.z }, p) < static_cast<double>(tolerance))
            near.push_back(e.id);
        return true;
    });
    std::sort(offered.begin(), offered.end());
    EXPECT_TRUE(std::adjacent_find(offered.begin(), offered.end()) == offered.end());
    std::sort(near.begin(), near.end());
    return near;
}

void SetCoordinate(ObjVec3& p, int axis, float value)
{
    (axis == 0 ? p.x : (axis == 1 ? p.y : p.z)) = value;
}

// Both the grid (with the caller's distance test) and the table of occupied cells that
// marks positions alone must see exactly the literal search's neighbours.
void ExpectAsLiteral(const std::vector<ObjVec3>& positions, float tolerance)
{
    const auto count = static_cast<int32_t>(positions.size());
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(i);
    CPositionGrid grid;
    ASSERT_TRUE(grid.Build(positions.data(), ids.data(), count, tolerance));
    std::vector<uint8_t> alone(positions.size());
    CPositionGrid marker;
    const int32_t crowded = marker.MarkAlone(positions.data(), count, tolerance, alone.data());
    // On threads, each owning a range of the table: the same marks.
    for (const int threads : { 2, 3, 8 }) {
        CChunkPool pool(threads);
        std::vector<uint8_t> aloneOnPool(positions.size());
        EXPECT_EQ(
            marker.MarkAlone(positions.data(), count, tolerance, aloneOnPool.data(), {}, &pool),
            crowded);
        ASSERT_TRUE(aloneOnPool == alone) << threads << " threads";
    }
    for (int32_t i = 0; i < count; ++i) {
        const ObjVec3& p = positions[static_cast<std::size_t>(i)];
        const std::vector<int32_t> want = NearLiteral(positions, p, tolerance);
        ASSERT_EQ(NearByGrid(grid, p, tolerance), want) << "position " << i;
        // Alone only where nothing else is near (the table may be cautious the other way).
        if (alone[static_cast<std::size_t>(i)] != 0) {
            ASSERT_EQ(want, std::vector<int32_t> { i }) << "position " << i;
        }
    }
}

// With a tolerance of 2^-10 the cells are a quarter unit wide, from the origin. Pairs
// exactly one tolerance apart (not near: the distance must be below it), and one unit in
// the last place of a float nearer or farther, across a cell wall on each axis.
TEST(PositionGrid, PairsOneToleranceApartAcrossACellWall)
{
    const float tolerance = 0x1p-10f;
    const float wall = 0.75f;
    struct Row {
        const char* name;
        float fromWall;
        int ulps;
        bool near;
    };
    const Row rows[] = {
        { "straddling, exactly apart", -tolerance / 2, 0, false },
        { "straddling, one ulp nearer", -tolerance / 2, -1, true },
        { "straddling, one ulp farther", -tolerance / 2, 1, false },
        { "ending on the wall, one ulp nearer", -tolerance, -1, true },
        { "starting on the wall, one ulp nearer", 0.0f, -1, true },
        { "starting on the wall, exactly apart", 0.0f, 0, false },
    };
    for (const Row& row : rows) {
        for (int axis = 0; axis < 3; ++axis) {
            for (const float direction : { 1.0f, -1.0f }) {
                SCOPED_TRACE(std::string(row.name) + ", axis " + std::to_string(axis)
                    + (direction > 0 ? ", upwards" : ", downwards"));
                const float first = wall + direction * row.fromWall;
                float second = first + direction * tolerance;
                for (int u = 0; u < std::abs(row.ulps); ++u)
                    second
                        = std::nextafter(second, (row.ulps > 0) == (direction > 0) ? 2.0f : 0.0f);
                ObjVec3 a { 0.6f, 0.6f, 0.6f };
                ObjVec3 b = a;
                SetCoordinate(a, axis, first);
                SetCoordinate(b, axis, second);
                ASSERT_EQ(VertexDistance(a, b) < static_cast<double>(tolerance), row.near);
                ExpectAsLiteral({ { 0.0f, 0.0f, 0.0f }, a, b, { 0.6f, 0.6f, 0.6f } }, tolerance);
            }
        }
    }
}

// Random clouds on a grain of a quarter tolerance around cell walls and corners (where a
// search looks into up to eight cells), with copies, far points whose cells are merged by
// the clamp, and points that are not finite.
TEST(PositionGrid, FindsWhatTheLiteralSearchFinds)
{
    const float tolerance = 0x1p-10f;
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* name;
        float centre;
        int32_t steps;
    };
    const Row rows[] = {
        { "around a corner of eight cells", 0.25f, 32 },
        { "around the origin", 0.0f, 64 },
        { "far out", 0x1p70f, 8 },
    };
    Lehmer rng(11);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const float grain = row.centre > 1.0f ? row.centre * 0x1p-23f : tolerance / 4;
        const auto coordinate = [&] {
            return row.centre + static_cast<float>(rng.Below(row.steps) - row.steps / 2) * grain;
        };
        std::vector<ObjVec3> positions;
        for (int32_t i = 0; i < 300; ++i) {
            if (i > 0 && rng.Chance(10))
                positions.push_back(positions[static_cast<std::size_t>(rng.Below(i))]);
            else
                positions.push_back({ coordinate(), coordinate(), coordinate() });
        }
        positions.push_back({ inf, 0.0f, 0.0f });
        positions.push_back({ std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.25f });
        ExpectAsLiteral(positions, tolerance);
    }
}

} // namespace
