// The in-memory mesh: positions, texture coordinates and four-cornered faces, each in
// file order, exactly as the reader found them.
#pragma once

#include "framework/array.h"

#include <cstdint>
#include <string>

class CStageMeter;

// A position (x, y, z) or a texture coordinate (u, v, w).
struct ObjVec3 {
    float x;
    float y;
    float z;
};
static_assert(sizeof(ObjVec3) == 12);

// Zero-based vertex and texture indices of four corners, in face-line order; -1 marks a
// field the face line did not supply (a triangle has corner 3 = (-1, -1)).
// Field order: corner 0 vertex, corner 0 texture, corner 1 vertex, ... corner 3 texture.
struct ObjQuad {
    int32_t fields[8];

    int32_t Vertex(int corner) const { return fields[2 * corner]; }
    int32_t Tex(int corner) const { return fields[2 * corner + 1]; }
    int32_t& Vertex(int corner) { return fields[2 * corner]; }
    int32_t& Tex(int corner) { return fields[2 * corner + 1]; }
};
static_assert(sizeof(ObjQuad) == 32);

// What a load keeps. The merge reads every position from the sculpt mesh and every texture
// coordinate from the UV source, so neither mesh needs the other's: their lines are still
// recognised, and then passed over.
enum class ObjLoadParts { kEverything, kWithoutPositions, kWithoutTexCoords };

class CObjMesh {
public:
    CObjMesh() = default;
    ~CObjMesh();
    CObjMesh(const CObjMesh&) = delete;
    CObjMesh& operator=(const CObjMesh&) = delete;

    // Empties the three arrays, in declaration order, releasing their storage.
    void Clear();

    // Replaces the mesh with the contents of an OBJ file. False when the file cannot be
    // opened, is empty or is 4 GiB or larger, or could not be read whole; the mesh is
    // then empty. Raises CFileException / CMemoryException on deeper faults.
    bool LoadObjFile(std::string path, ObjLoadParts parts = ObjLoadParts::kEverything);
    // The same, telling `meter` how far it has got once per block read; false, with the
    // mesh empty, also when the meter asks to stop before the last block. `threads` count
    // and parse (see LoadObjStream); 0 means half of ThreadCount(), at least 1, since the
    // conversion reads its two inputs at the same time, one on each of two threads (on two
    // cores, splitting each input as well only costs the hand-overs). The mesh is the same
    // for every count.
    bool LoadObjFile(
        std::string path, ObjLoadParts parts, const CStageMeter& meter, int threads = 0);
    // Appends at most one element for one line (which ends at its first zero byte).
    void ParseObjLine(const char* line);

    CArray<ObjVec3> m_vertices;
    CArray<ObjVec3> m_texCoords;
    CArray<ObjQuad> m_faces;
};
