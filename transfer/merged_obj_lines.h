// The lines of the merged OBJ file, formatted into a block writer: group line, two count
// comments, positions, texture coordinates, faces, then an empty line and one zero byte.
// The file is written in two parts, so that the first (which needs no matching) can be
// written while the faces are still being matched.
#pragma once

#include "common/block_writer.h"
#include "mesh/obj_mesh.h"

#include <cstdint>

// The group line and the count comments.
void WriteHead(CBlockWriter& out, int32_t vertexCount, int32_t faceCount);

// The lines of positions[first .. last) and of texCoords[first .. last), written in
// ranges; every position line comes before the first texture coordinate line.
void WritePositions(CBlockWriter& out, const ObjVec3* positions, int32_t first, int32_t last);
void WriteTexCoords(CBlockWriter& out, const ObjVec3* texCoords, int32_t first, int32_t last);

// The face lines of faces[first .. last). With `partner`, each face first takes the
// texture indices of its UV-source face `uvFaces[partner[i]]` (where partner[i] >= 0), as
// the merge would have put them there; only partner[first .. last) is read.
void WriteFaces(CBlockWriter& out, const ObjQuad* faces, int32_t first, int32_t last,
    const int32_t* partner, const ObjQuad* uvFaces);

// The closing bytes; drains the writer.
void WriteEnd(CBlockWriter& out);
