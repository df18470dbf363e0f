/*
 * Builds small meshes in memory and checks the edge length measured on them, then the rule that
 * judges a tolerance against such a length. Each table row holds plain points and faces with the
 * expected length; the loop copies them into a new mesh and compares exactly. The second test
 * takes lengths directly, including the 0 and infinity that the first shows a measurement can
 * give.
 */
#include "preserve/typical_edge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

struct MeshText {
    std::vector<ObjPoint> points;
    std::vector<std::vector<int32_t>> faces;
};

MeshText MeshOf(std::vector<ObjPoint> points, std::vector<std::vector<int32_t>> faces)
{
    return { std::move(points), std::move(faces) };
}

// Only appends, so the mesh must come in empty.
void Fill(CPolyMesh& mesh, const MeshText& text)
{
    for (const ObjPoint& p : text.points)
        mesh.m_positions.Add(p);
    // Face f spans the corners from start f up to start f + 1, so there is one start more than
    // faces, and a mesh without faces still holds this 0.
    mesh.m_faceStarts.Add(0);
    for (const std::vector<int32_t>& face : text.faces) {
        for (const int32_t v : face)
            mesh.m_cornerVertices.Add(v);
        mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
    }
}

// A strip of `quads` unit quads along x, each `height` high.
MeshText Strip(int32_t quads, double height)
{
    std::vector<ObjPoint> points;
    std::vector<std::vector<int32_t>> faces;
    for (int32_t i = 0; i <= quads; ++i) {
        points.push_back({ static_cast<double>(i), 0.0, 0.0 });
        points.push_back({ static_cast<double>(i), height, 0.0 });
    }
    // Lower points have even numbers and upper ones odd: quad 0 is 0, 2, 3, 1, which goes round
    // its outline.
    for (int32_t i = 0; i < quads; ++i)
        faces.push_back({ 2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1 });
    return { points, faces };
}

TEST(TypicalEdge, IsTheMedianShortestEdgeOrDiagonalLeavingOutWhatSaysNothingOfSpacing)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kMax = std::numeric_limits<double>::max();
    struct Row {
        const char* name;
        MeshText mesh;
        double edge;
    };
    // In the second collapsed row, points 0 and 1 coincide, yet face 0 1 2 must give 2: a zero
    // distance is passed over, not taken as the shortest. The row expecting kMax fails if
    // distances are found by plainly squaring differences, which overflows.
    const Row rows[] = {
        { "no faces", MeshOf({ { 0, 0, 0 } }, {}), 0.0 },
        { "a quad 1 by 3", Strip(1, 3.0), 1.0 },
        { "a 3-4-5 triangle", MeshOf({ { 0, 0, 0 }, { 3, 0, 0 }, { 3, 0, 4 } }, { { 0, 1, 2 } }),
            3.0 },
        // Corners 1 and 3 of a long quad nearly touch.
        { "a sliver",
            MeshOf({ { 0, 0, 0 }, { 10, -0.05, 0 }, { 20, 0, 0 }, { 10, 0.05, 0 } },
                { { 0, 1, 2, 3 } }),
            0.1 },
        // Three faces of 1, 2 and 4: the middle one.
        { "the median face",
            MeshOf({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 5, 0 }, { 2, 0, 0 }, { 4, 0, 0 } },
                { { 0, 1, 2 }, { 0, 3, 2 }, { 0, 4, 2 } }),
            2.0 },
        { "collapsed faces left out",
            MeshOf({ { 0, 0, 0 }, { 0, 0, 0 }, { 2, 0, 0 } }, { { 0, 1, 1 }, { 0, 1, 2 } }), 2.0 },
        { "every face collapsed", MeshOf({ { 1, 1, 1 } }, { { 0, 0, 0 } }), 0.0 },
        { "corners not finite left out",
            MeshOf({ { 0, 0, 0 }, { 1, 0, 0 }, { kInf, 0, 0 }, { 0, 1, 0 } },
                { { 0, 1, 2 }, { 0, 1, 3 } }),
            1.0 },
        { "coordinates at the top of the range",
            MeshOf({ { -kMax / 2, 0, 0 }, { kMax / 2, 0, 0 }, { -kMax / 2, kMax, 0 } },
                { { 0, 1, 2 } }),
            kMax },
        { "distances beyond the largest double",
            MeshOf({ { -kMax, -kMax, 0 }, { kMax, -kMax, 0 }, { 0, kMax, 0 } }, { { 0, 1, 2 } }),
            kInf },
        // Sampled at a stride, and still the quads' own shortest edge.
        { "more faces than the sample", Strip(3 * kTypicalEdgeFaces + 5, 0.5), 0.5 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPolyMesh mesh;
        Fill(mesh, row.mesh);
        EXPECT_EQ(TypicalEdge(mesh), row.edge);
    }
}

TEST(TypicalEdge, TakesTolerancesUpToAQuarterOfIt)
{
    EXPECT_TRUE(ToleranceFitsEdges(0.25, 1.0));
    // The limit itself is accepted; the very next double above it is not.
    EXPECT_FALSE(ToleranceFitsEdges(std::nextafter(0.25, 1.0), 1.0));
    // A length of 0, as measured when there are no usable faces, sets no limit.
    EXPECT_TRUE(ToleranceFitsEdges(std::numeric_limits<double>::max(), 0.0));
    EXPECT_TRUE(ToleranceFitsEdges(
        std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()));
}

} // namespace
