// The merged OBJ file: group line, two count comments, positions, texture coordinates,
// faces, then an empty line and one zero byte.
#pragma once

#include "common/block_writer.h"
#include "common/ordered_output.h"
#include "framework/file.h"
#include "mesh/obj_mesh.h"

#include <cstddef>
#include <cstdint>

// The merged file's lines between the count comments and the closing bytes, cut into
// chunks that can be formatted apart and written in order (COrderedOutput), straight from
// the inputs (the merged mesh is never built: its positions and texture coordinates are
// the inputs' own, and each face takes its partner's texture indices as it is written).
// The position and texture coordinate chunks come first and need no partner; the face
// chunks read the partners of their faces. The arguments must outlive this object.
class CMergedObjChunks {
public:
    CMergedObjChunks(
        const CObjMesh& sculpt, const CObjMesh& uvSource, const CArray<int32_t>& partners);

    // All chunks, and the leading ones that need no partner.
    int32_t Count() const { return m_faceChunk + Chunks(m_sculpt.m_faces.GetCount()); }
    int32_t CoordinateChunks() const { return m_faceChunk; }
    // The most bytes one chunk takes.
    static std::size_t ChunkBytes();

    // The chunks that can be formatted once faces [0, faces) have their partners.
    int32_t ChunksSettledBy(int32_t faces) const
    {
        return faces >= m_sculpt.m_faces.GetCount() ? Count() : m_faceChunk + faces / kLines;
    }
    // The lines of chunk `chunk`; the face chunks once the partners of their faces are in.
    void Format(int32_t chunk, CTextChunk& text) const;
    // How far the file is written once chunks [0, chunk] are, from 0 to below 1: lines
    // weighed by their usual length (a face line is about twice a coordinate line).
    double Done(int32_t chunk) const;

private:
    static constexpr int32_t kLines = 1 << 13;
    static int32_t Chunks(int32_t lines) { return (lines + kLines - 1) / kLines; }

    const CObjMesh& m_sculpt;
    const CObjMesh& m_uvSource;
    const CArray<int32_t>& m_partners;
    int32_t m_texChunk;
    int32_t m_faceChunk;
    double m_total;
};

// Writes the whole merged mesh to an open file.
void WriteMergedObj(CFile& file, const CObjMesh& merged);
