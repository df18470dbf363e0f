// The lines of the merged OBJ file, formatted into a block writer: group line, two count
// comments, positions, texture coordinates, faces, then an empty line and one zero byte.
// The file is written in two parts, so that the first (which needs no matching) can be
// written while the faces are still being matched.
#pragma once

#include "common/block_writer.h"
#include "common/ordered_output.h"
#include "mesh/obj_mesh.h"
#include "number/number_print.h"

#include <cstddef>
#include <cstdint>

// The group line and the count comments.
void WriteHead(CBlockWriter& out, int32_t vertexCount, int32_t faceCount);

// Longest line the three functions below write: "v " and three numbers of the longest
// form, with blanks and a line feed (a face line is shorter).
constexpr std::size_t kMaxMergedLine = 3 * (kMaxFixed6Chars + 1) + 4;

// The lines of positions[first .. last) and of texCoords[first .. last), written in
// ranges; every position line comes before the first texture coordinate line. `Out` is
// a CBlockWriter or a CTextChunk with room for kMaxMergedLine bytes a line.
template <class Out>
void WritePositions(Out& out, const ObjVec3* positions, int32_t first, int32_t last);
template <class Out>
void WriteTexCoords(Out& out, const ObjVec3* texCoords, int32_t first, int32_t last);

// The face lines of faces[first .. last). With `partner`, each face first takes the
// texture indices of its UV-source face `uvFaces[partner[i]]` (where partner[i] >= 0), as
// the merge would have put them there; only partner[first .. last) is read.
template <class Out>
void WriteFaces(Out& out, const ObjQuad* faces, int32_t first, int32_t last, const int32_t* partner,
    const ObjQuad* uvFaces);

// The closing bytes; drains the writer.
void WriteEnd(CBlockWriter& out);
