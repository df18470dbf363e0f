// The fitting on hand-made faces, without a grid: the search's findings are written down
// as they would come, and the ways a UV face lies on a sculpt face read off.
#include "preserve/face_fits.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void AddFace(CPolyMesh& mesh, const std::vector<int32_t>& corners)
{
    if (mesh.m_faceStarts.IsEmpty())
        mesh.m_faceStarts.Add(0);
    for (const int32_t v : corners) {
        mesh.m_cornerVertices.Add(v);
        mesh.m_cornerTex.Add(v);
    }
    mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
}

std::vector<int32_t> Fits(const FitInputs& in, int32_t anchor)
{
    std::vector<int32_t> pairings;
    const int32_t* corners = in.sculpt.m_cornerVertices.GetData();
    in.ForEachFit(corners, 4, anchor, 0, [&](int32_t pairing) {
        pairings.push_back(pairing);
        return true;
    });
    return pairings;
}

TEST(FaceFitsTest, PairingsOfASquareFromTheSearchsFindings)
{
    // The sculpt square 0 1 2 3; the UV square turned by two corners: UV vertex u stands
    // on sculpt vertex 3 - u, and UV corners 2 3 0 1 on sculpt corners 0 1 2 3.
    CPolyMesh sculpt;
    CPolyMesh uv;
    for (const ObjPoint p :
        { ObjPoint { 0, 0, 0 }, ObjPoint { 1, 0, 0 }, ObjPoint { 1, 1, 0 }, ObjPoint { 0, 1, 0 } })
        sculpt.m_positions.Add(p);
    for (int32_t u = 0; u < 4; ++u)
        uv.m_positions.Add(sculpt.m_positions[3 - u]);
    AddFace(sculpt, { 0, 1, 2, 3 });
    AddFace(uv, { 1, 0, 3, 2 });
    struct Row {
        const char* name;
        std::vector<int32_t> near;
        int32_t anchor;
        std::vector<int32_t> pairings;
    };
    // Pairing 2r: corner 0 on UV corner r, the rest forwards.
    const Row rows[] = {
        { "every corner on one spot", { 3, 2, 1, 0 }, 0, { 4 } },
        { "one corner near several, the rest anchored", { 3, kNearSeveral, 1, 0 }, 0, { 4 } },
        { "every corner near several: by the tolerance",
            { kNearSeveral, kNearSeveral, kNearSeveral, kNearSeveral }, -1, { 4 } },
        { "a corner on the wrong spot", { 3, 2, 0, 1 }, 0, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FitInputs in { sculpt, uv, row.near.data(), nullptr, 1e-4 };
        EXPECT_EQ(Fits(in, row.anchor), row.pairings);
        EXPECT_EQ(
            in.AnyFit(sculpt.m_cornerVertices.GetData(), 4, row.anchor, 0), !row.pairings.empty());
    }
}

} // namespace
