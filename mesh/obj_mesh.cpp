/*
 * Empties a mesh's three arrays, on request and on destruction.
 */
#include "mesh/obj_mesh.h"

CObjMesh::~CObjMesh()
{
    Clear();
}

void CObjMesh::Clear()
{
    m_vertices.RemoveAll();
    m_texCoords.RemoveAll();
    m_faces.RemoveAll();
}
