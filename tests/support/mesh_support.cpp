/*
 * Builds mesh faces from plain lists and captures the merged writer's output through a real file.
 */
#include "support/mesh_support.h"

#include "support/test_support.h"
#include "transfer/obj_writer.h"

#include <algorithm>

void AddQuad(CObjMesh& mesh, std::initializer_list<int32_t> fields)
{
    ObjQuad face {};
    // The list must not be longer than face.fields; a shorter one leaves the remaining fields at
    // their initial values.
    std::copy(fields.begin(), fields.end(), face.fields);
    mesh.m_faces.Add(face);
}

std::string MergedObjBytes(const CObjMesh& merged, const std::string& path)
{
    CFile file;
    EXPECT_TRUE(file.Open(path, CFile::modeCreate)) << path;
    WriteMergedObj(file, merged);
    file.Close();
    return ReadBytes(path);
}
