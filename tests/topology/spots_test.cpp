#include "topology/spots.h"

#include "preserve/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Each vertex's spot is the first vertex of equal position (zeros of either sign alike, a
// coordinate that is not a number equal to nothing), with the table made here or given,
// of the size asked for or larger, and a spot list given of the right size or not.
TEST(SpotsTest, FirstVertexOfEachPositionWhateverTheStorage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CPolyMesh mesh;
    for (const ObjPoint& p : std::vector<ObjPoint> { { 1, 2, 3 }, { 0, 0, 0 }, { 1, 2, 3 },
             { -0.0, 0, -0.0 }, { nan, 0, 0 }, { nan, 0, 0 }, { 1, 2, 3.5 }, { 0, 0, 0 } })
        mesh.m_positions.Add(p);
    const std::vector<int32_t> expected { 0, 1, 0, 1, 4, 5, 6, 1 };
    for (const int tableSize : { 0, SpotTableSize(8), 4 * SpotTableSize(8) }) {
        for (const bool sized : { false, true }) {
            SCOPED_TRACE(testing::Message() << "table " << tableSize << (sized ? ", sized" : ""));
            CArray<int32_t> table;
            table.SetSize(tableSize);
            CArray<int32_t> spot;
            if (sized)
                spot.SetSize(mesh.m_positions.GetCount());
            if (tableSize == 0)
                FindSpots(mesh, spot);
            else
                FindSpots(mesh, spot, &table);
            ASSERT_EQ(spot.GetCount(), 8);
            for (int32_t v = 0; v < 8; ++v)
                EXPECT_EQ(spot[v], expected[static_cast<std::size_t>(v)]) << "vertex " << v;
        }
    }
}

} // namespace
