/*
 * Checks that a new mesh is empty and that Clear gives back the memory of its arrays, whether or
 * not they held anything.
 */
#include "mesh/obj_mesh.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjMeshTest, StartsEmptyAndClearReleasesEverything)
{
    CObjMesh mesh;
    EXPECT_EQ(mesh.m_vertices.GetCount(), 0);
    EXPECT_EQ(mesh.m_texCoords.GetCount(), 0);
    EXPECT_EQ(mesh.m_faces.GetCount(), 0);
    mesh.Clear();
    EXPECT_EQ(mesh.m_vertices.GetCapacity(), 0);

    mesh.m_vertices.Add({ 1, 2, 3 });
    mesh.m_texCoords.Add({ 0.5f, 0.25f, 0 });
    mesh.m_faces.Add({ { 0, 0, 1, 1, 2, 2, 3, 3 } });
    EXPECT_EQ(mesh.m_faces[0].Vertex(3), 3);
    EXPECT_EQ(mesh.m_faces[0].Tex(1), 1);
    mesh.Clear();
    // A capacity of 0, not just a count of 0, shows that the buffer was released.
    EXPECT_EQ(mesh.m_vertices.GetCapacity(), 0);
    EXPECT_EQ(mesh.m_texCoords.GetCapacity(), 0);
    EXPECT_EQ(mesh.m_faces.GetCapacity(), 0);
    EXPECT_EQ(mesh.m_faces.GetData(), nullptr);
}

} // namespace
