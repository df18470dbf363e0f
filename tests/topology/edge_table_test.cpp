#include "topology/edge_table.h"

#include "framework/chunk_pool.h"
#include "preserve/mesh.h"
#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// What each corner's edge leads to, by the definition: every corner with an edge between
// the same two vertices, either way, looked up in one map.
std::vector<int32_t> BruteAcross(const CPolyMesh& mesh)
{
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> sharing;
    std::vector<int32_t> faceOf;
    std::vector<std::pair<int32_t, int32_t>> edgeOf;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const int32_t first = mesh.FirstCorner(f);
        const int32_t n = mesh.CornerCount(f);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t a = mesh.m_cornerVertices[first + k];
            const int32_t b = mesh.m_cornerVertices[first + (k + 1) % n];
            const std::pair<int32_t, int32_t> edge { std::min(a, b), std::max(a, b) };
            faceOf.push_back(f);
            edgeOf.push_back(edge);
            if (a != b)
                sharing[edge].push_back(first + k);
        }
    }
    std::vector<int32_t> across(faceOf.size(), kEdgeTangled);
    for (std::size_t c = 0; c < faceOf.size(); ++c) {
        if (edgeOf[c].first == edgeOf[c].second)
            continue;
        const std::vector<int32_t>& all = sharing[edgeOf[c]];
        if (all.size() == 1) {
            across[c] = kEdgeOpen;
        } else if (all.size() == 2) {
            const int32_t other = all[0] == static_cast<int32_t>(c) ? all[1] : all[0];
            if (faceOf[static_cast<std::size_t>(other)] != faceOf[c])
                across[c] = other;
        }
    }
    return across;
}

struct EdgeMeshStyle {
    const char* name;
    int32_t faces;
    int32_t vertices;
    // Faces around vertex 0 (a pole: one list far longer than the rest), in percent.
    int32_t pole;
};

// Random faces of 3 to 7 corners (a few of 16 to 23) over few vertices, so that edges are shared by
// one, two and more faces, run both ways, repeat within a face and collapse onto one vertex; with
// `pole`, many faces also start from vertex 0.
void DrawMesh(const EdgeMeshStyle& style, CPolyMesh& mesh)
{
    Lehmer rng(style.faces * 31 + style.vertices);
    mesh.m_positions.SetSize(style.vertices);
    mesh.m_faceStarts.Add(0);
    for (int32_t f = 0; f < style.faces; ++f) {
        // Now and then a long face, whose corners from the 16th on do not fit a packed side.
        const int32_t n = rng.Chance(3) ? 16 + rng.Below(8) : 3 + rng.Below(5);
        const int32_t base = rng.Below(style.vertices);
        const bool pole = rng.Chance(style.pole);
        for (int32_t k = 0; k < n; ++k) {
            // Near neighbours mostly, so that faces share edges as a mesh's do.
            const int32_t v = pole && k == 0 ? 0 : (base + rng.Below(6)) % style.vertices;
            mesh.m_cornerVertices.Add(v);
        }
        mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
    }
}

class EdgeTableTest : public testing::TestWithParam<EdgeMeshStyle> { };

// The table is the definition's, whatever the threads (one, a few, more than chunks of the
// smaller meshes), and so the same for every count.
TEST_P(EdgeTableTest, EveryCornerAsTheDefinitionSaysOnAnyThreads)
{
    CPolyMesh mesh;
    DrawMesh(GetParam(), mesh);
    const std::vector<int32_t> expected = BruteAcross(mesh);
    // 0: the threads framework/thread_count.h gives.
    for (const int threads : { 0, 1, 3, 8 }) {
        CChunkPool pool(threads);
        CEdgeTable table;
        if (threads == 0)
            table.Build(mesh);
        else
            table.Build(mesh, pool);
        for (int32_t c = 0; c < mesh.m_cornerVertices.GetCount(); ++c) {
            const int32_t across = expected[static_cast<std::size_t>(c)];
            const EdgeEnd end = table.AcrossEnd(c);
            ASSERT_EQ(end.corner, across) << "corner " << c << ", " << threads << " threads";
            ASSERT_EQ(table.Across(c), across);
            ASSERT_EQ(end.face, across >= 0 ? table.FaceOf(across) : -1);
            const int32_t f = table.FaceOf(c);
            ASSERT_TRUE(mesh.FirstCorner(f) <= c && c < mesh.FirstCorner(f + 1));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, EdgeTableTest,
    testing::Values(EdgeMeshStyle { "small", 50, 12, 0 }, EdgeMeshStyle { "dense", 60000, 9000, 0 },
        EdgeMeshStyle { "sparse", 60000, 150000, 0 }, EdgeMeshStyle { "pole", 60000, 20000, 20 },
        EdgeMeshStyle { "empty", 0, 5, 0 }),
    [](const testing::TestParamInfo<EdgeMeshStyle>& row) { return row.param.name; });

} // namespace
