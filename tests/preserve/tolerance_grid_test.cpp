#include "preserve/tolerance_grid.h"

#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

bool SameCoordinates(const ObjPoint& a, const ObjPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The spots within the tolerance of `p`, by trying every point: the lowest-numbered point
// of each set with equal coordinates, points that are not finite left out.
std::vector<int32_t> SpotsNearLiteral(
    const std::vector<ObjPoint>& points, const ObjPoint& p, double tolerance)
{
    std::vector<int32_t> spots;
    for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i) {
        const ObjPoint& q = points[static_cast<std::size_t>(i)];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
            continue;
        bool first = true;
        for (int32_t j = 0; j < i && first; ++j)
            first = !SameCoordinates(points[static_cast<std::size_t>(j)], q);
        if (first && WithinTolerance(q, p, tolerance))
            spots.push_back(i);
    }
    return spots;
}

std::vector<int32_t> SpotsNear(const CPointGrid& grid, const ObjPoint& p)
{
    CPointGrid::NearBuckets buckets;
    grid.FindBuckets(p, buckets);
    std::vector<int32_t> spots;
    grid.ForEachIn(buckets, p, [&](int32_t spot) {
        spots.push_back(spot);
        return true;
    });
    std::sort(spots.begin(), spots.end());
    return spots;
}

double Coordinate(const ObjPoint& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

ObjPoint WithCoordinate(ObjPoint p, int axis, double value)
{
    (axis == 0 ? p.x : (axis == 1 ? p.y : p.z)) = value;
    return p;
}

// Cells are sixteen tolerances wide and counted from half a cell below the lowest point,
// here the origin: with a tolerance of 2^-10 their walls stand at odd multiples of 2^-7.
// Pairs exactly one tolerance apart, and one unit in the last place nearer or farther,
// are placed across such a wall, on each axis, on either side and at either end of the
// margin, and must be found (or not) exactly as the literal rule finds them.
TEST(PointGrid, PairsOneToleranceApartAcrossACellWall)
{
    const double tolerance = 0x1p-10;
    const double wall = 3 * 0x1p-7;
    struct Row {
        const char* name;
        // Where the first point stands from the wall, and how far the second is stepped
        // from exactly one tolerance beyond it, in units in the last place.
        double fromWall;
        int ulps;
        bool near;
    };
    const Row rows[] = {
        { "straddling, exactly apart", -tolerance / 2, 0, true },
        { "straddling, one ulp nearer", -tolerance / 2, -1, true },
        { "straddling, one ulp farther", -tolerance / 2, 1, false },
        { "ending on the wall", -tolerance, 0, true },
        { "ending on the wall, one ulp farther", -tolerance, 1, false },
        { "starting on the wall", 0.0, 0, true },
        { "starting on the wall, one ulp farther", 0.0, 1, false },
        { "just short of the wall, exactly apart", -std::ldexp(tolerance, -40), 0, true },
    };
    for (const Row& row : rows) {
        for (int axis = 0; axis < 3; ++axis) {
            for (const double direction : { 1.0, -1.0 }) {
                SCOPED_TRACE(std::string(row.name) + ", axis " + std::to_string(axis)
                    + (direction > 0 ? ", upwards" : ", downwards"));
                // Downwards, the pair is mirrored about the wall.
                const double first = wall + direction * row.fromWall;
                double second = first + direction * tolerance;
                for (int u = 0; u < std::abs(row.ulps); ++u)
                    second = std::nextafter(second, (row.ulps > 0) == (direction > 0) ? 1.0 : 0.0);
                const ObjPoint middle { 0.1, 0.1, 0.1 };
                const std::vector<ObjPoint> points
                    = { { 0.0, 0.0, 0.0 }, WithCoordinate(middle, axis, first), { 0.2, 0.2, 0.2 } };
                const ObjPoint query = WithCoordinate(middle, axis, second);
                ASSERT_EQ(WithinTolerance(points[1], query, tolerance), row.near);
                CPointGrid grid;
                ASSERT_TRUE(grid.Build(points.data(), 3, tolerance));
                EXPECT_EQ(SpotsNear(grid, query), SpotsNearLiteral(points, query, tolerance));
                // And the other way round: the second point indexed, the first asked.
                std::vector<ObjPoint> swapped = points;
                swapped[1] = query;
                ASSERT_TRUE(grid.Build(swapped.data(), 3, tolerance));
                const ObjPoint back = WithCoordinate(middle, axis, Coordinate(points[1], axis));
                EXPECT_EQ(SpotsNear(grid, back), SpotsNearLiteral(swapped, back, tolerance));
            }
        }
    }
}

// Random clouds on a grain of a quarter tolerance, so that many pairs lie exactly a
// tolerance apart on some axis and many points share a spot, of several extents (the
// widest makes the cells wider than sixteen tolerances), with a point that is not finite
// among them: every query finds exactly the literal search's spots, and every point
// names the lowest-numbered point with its coordinates.
TEST(PointGrid, FindsWhatTheLiteralSearchFinds)
{
    const double tolerance = 0x1p-10;
    struct Row {
        const char* name;
        int32_t points;
        int32_t steps;
    };
    const Row rows[] = {
        { "one cell", 40, 16 },
        { "a few cells a side", 400, 200 },
        { "more cells than the grid allows per axis", 300, 1 << 28 },
    };
    Lehmer rng(7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ObjPoint> points;
        const auto coordinate
            = [&] { return (rng.Below(row.steps) - row.steps / 2) * tolerance / 4; };
        for (int32_t i = 0; i < row.points; ++i) {
            if (i > 0 && rng.Chance(10))
                points.push_back(points[static_cast<std::size_t>(rng.Below(i))]);
            else
                points.push_back({ coordinate(), coordinate(), coordinate() });
        }
        points.push_back({ std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0 });
        CPointGrid grid;
        ASSERT_TRUE(grid.Build(points.data(), static_cast<int32_t>(points.size()), tolerance));
        const int32_t* spotOf = grid.SpotOf();
        for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i) {
            const ObjPoint& p = points[static_cast<std::size_t>(i)];
            const std::vector<int32_t> want = SpotsNearLiteral(points, p, tolerance);
            ASSERT_EQ(SpotsNear(grid, p), want) << "point " << i;
            const int32_t spot = spotOf != nullptr ? spotOf[i] : i;
            if (std::isfinite(p.x))
                ASSERT_TRUE(std::find(want.begin(), want.end(), spot) != want.end())
                    << "point " << i;
            else
                ASSERT_EQ(spot, spotOf != nullptr ? CPointGrid::kNoSpot : i);
        }
    }
}

// Every tolerance a user may give, from none to the largest double, over models at the
// scales where cell arithmetic runs out (a unit model, one near the top of the range, one of
// subnormal coordinates, one spread over the whole range): each search finds exactly the
// literal search's spots, and none asks for more than the eight buckets a search may walk.
struct ExtremeRow {
    const char* name;
    double tolerance;
};

class PointGridExtremes : public testing::TestWithParam<ExtremeRow> { };

TEST_P(PointGridExtremes, FindWhatTheLiteralSearchFinds)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    const double tolerance = GetParam().tolerance;
    const double scales[] = { 1.0, kMax / 4, kTiny * 64, kMax };
    Lehmer rng(11);
    for (const double scale : scales) {
        SCOPED_TRACE(scale);
        std::vector<ObjPoint> points;
        // Coordinates in [-scale, scale], many of them equal or one tolerance apart.
        const auto coordinate = [&] {
            const double c = (static_cast<double>(rng.Below(9)) - 4.0) / 4.0 * scale;
            return rng.Chance(25) && std::isfinite(c + tolerance) ? c + tolerance : c;
        };
        for (int32_t i = 0; i < 60; ++i)
            points.push_back({ coordinate(), coordinate(), coordinate() });
        CPointGrid grid;
        ASSERT_TRUE(grid.Build(points.data(), static_cast<int32_t>(points.size()), tolerance));
        std::vector<ObjPoint> queries = points;
        for (int32_t i = 0; i < 60; ++i)
            queries.push_back({ coordinate(), coordinate(), -coordinate() });
        queries.push_back({ kMax, -kMax, kMax });
        queries.push_back({ -kMax, kMax, 0.0 });
        for (const ObjPoint& q : queries) {
            CPointGrid::NearBuckets buckets;
            grid.FindBuckets(q, buckets);
            ASSERT_LE(buckets.count, 8);
            ASSERT_EQ(SpotsNear(grid, q), SpotsNearLiteral(points, q, tolerance))
                << q.x << " " << q.y << " " << q.z;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tolerances, PointGridExtremes,
    testing::Values(ExtremeRow { "zero", 0.0 },
        ExtremeRow { "smallest_subnormal", std::numeric_limits<double>::denorm_min() },
        ExtremeRow { "tiny", 1e-300 }, ExtremeRow { "huge", 1e300 },
        ExtremeRow { "an_eighth_of_the_largest", std::numeric_limits<double>::max() / 8 },
        ExtremeRow { "largest", std::numeric_limits<double>::max() }),
    [](const testing::TestParamInfo<ExtremeRow>& row) { return std::string(row.param.name); });

} // namespace

namespace {

// Built on several threads, the grid is the one a single thread builds: the same spots,
// and every search finds the same. Enough points for several chunks of the build, many on
// one spot, some near nothing.
TEST(PointGridThreads, EveryThreadCountBuildsTheSameGrid)
{
    constexpr double kTolerance = 0.01;
    Lehmer rng(23);
    std::vector<ObjPoint> points;
    for (int32_t i = 0; i < 150000; ++i) {
        if (i > 0 && rng.Chance(15)) {
            points.push_back(points[static_cast<std::size_t>(rng.Below(i))]);
        } else if (rng.Chance(1)) {
            points.push_back({ std::numeric_limits<double>::infinity(), 0.0, 0.0 });
        } else {
            const auto coordinate = [&] { return rng.Below(4000) * kTolerance / 3; };
            points.push_back({ coordinate(), coordinate(), coordinate() });
        }
    }
    const auto count = static_cast<int32_t>(points.size());
    // Each point's spot: the lowest-numbered point with its coordinates.
    std::map<std::tuple<double, double, double>, int32_t> firstAt;
    std::vector<int32_t> spots;
    for (int32_t i = 0; i < count; ++i) {
        const ObjPoint& p = points[static_cast<std::size_t>(i)];
        spots.push_back(std::isfinite(p.x)
                ? firstAt.emplace(std::make_tuple(p.x, p.y, p.z), i).first->second
                : CPointGrid::kNoSpot);
    }
    CPointGrid alone;
    ASSERT_TRUE(alone.Build(points.data(), count, kTolerance, {}, 1));
    ASSERT_NE(alone.SpotOf(), nullptr);
    EXPECT_TRUE(std::equal(spots.begin(), spots.end(), alone.SpotOf()));
    for (const int threads : { 2, 3, 8 }) {
        SCOPED_TRACE(threads);
        CPointGrid grid;
        ASSERT_TRUE(grid.Build(points.data(), count, kTolerance, {}, threads));
        ASSERT_NE(grid.SpotOf(), nullptr);
        EXPECT_TRUE(std::equal(alone.SpotOf(), alone.SpotOf() + count, grid.SpotOf()));
        EXPECT_EQ(grid.SharedPoints(), alone.SharedPoints());
        for (int32_t i = 0; i < count; i += 37) {
            const ObjPoint& p = points[static_cast<std::size_t>(i)];
            ASSERT_EQ(SpotsNear(grid, p), SpotsNear(alone, p)) << "point " << i;
        }
    }
}

} // namespace
