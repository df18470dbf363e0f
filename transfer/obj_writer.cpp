/*
 * Cuts the body of the merged file into chunks of at most 8192 lines and turns a chunk number back
 * into a range of positions, texture coordinates or faces. Formatting only reads the inputs, so
 * several threads can share one instance, and progress follows from the chunk number alone. A mesh
 * that is already merged is written in one pass through the same line writers.
 */
#include "transfer/obj_writer.h"

#include "transfer/merged_obj_lines.h"

#include <algorithm>

std::size_t CMergedObjChunks::ChunkBytes()
{
    return static_cast<std::size_t>(kLines) * kMaxMergedLine;
}

// Only counts are read here, so the partners may be filled in later. With 10000 positions and 5000
// texture coordinates, m_texChunk is 2 and m_faceChunk 3: chunks 0 and 1 hold positions, 2 texture
// coordinates, the rest faces.
CMergedObjChunks::CMergedObjChunks(
    const CObjMesh& sculpt, const CObjMesh& uvSource, const CArray<int32_t>& partners)
    : m_sculpt(sculpt)
    , m_uvSource(uvSource)
    , m_partners(partners)
    , m_texChunk(Chunks(sculpt.m_vertices.GetCount()))
    , m_faceChunk(m_texChunk + Chunks(uvSource.m_texCoords.GetCount()))
    , m_total(static_cast<double>(sculpt.m_vertices.GetCount())
          + static_cast<double>(uvSource.m_texCoords.GetCount())
          + 2.0 * static_cast<double>(sculpt.m_faces.GetCount()) + 1.0)
{
}

void CMergedObjChunks::Format(int32_t chunk, CTextChunk& text) const
{
    if (chunk < m_texChunk) {
        const int32_t first = chunk * kLines;
        WritePositions(text, m_sculpt.m_vertices.GetData(), first,
            std::min(m_sculpt.m_vertices.GetCount(), first + kLines));
    } else if (chunk < m_faceChunk) {
        const int32_t first = (chunk - m_texChunk) * kLines;
        WriteTexCoords(text, m_uvSource.m_texCoords.GetData(), first,
            std::min(m_uvSource.m_texCoords.GetCount(), first + kLines));
    } else {
        const int32_t first = (chunk - m_faceChunk) * kLines;
        WriteFaces(text, m_sculpt.m_faces.GetData(), first,
            std::min(m_sculpt.m_faces.GetCount(), first + kLines), m_partners.GetData(),
            m_uvSource.m_faces.GetData());
    }
}

double CMergedObjChunks::Done(int32_t chunk) const
{
    // A section's lines within its first `end` chunks: none while `end` is not positive, and no
    // more than the section has.
    const auto linesTo = [&](int64_t end, int32_t count) {
        return static_cast<double>(std::min<int64_t>(count, std::max<int64_t>(0, end) * kLines));
    };
    const int64_t end = int64_t { chunk } + 1;
    const double done = linesTo(end, m_sculpt.m_vertices.GetCount())
        + linesTo(end - m_texChunk, m_uvSource.m_texCoords.GetCount())
        + 2.0 * linesTo(end - m_faceChunk, m_sculpt.m_faces.GetCount());
    // The extra one in m_total keeps this below 1 and the divisor above zero for empty inputs.
    return done / m_total;
}

void WriteMergedObj(CFile& file, const CObjMesh& merged)
{
    CBlockWriter out(file);
    WriteHead(out, merged.m_vertices.GetCount(), merged.m_faces.GetCount());
    WritePositions(out, merged.m_vertices.GetData(), 0, merged.m_vertices.GetCount());
    WriteTexCoords(out, merged.m_texCoords.GetData(), 0, merged.m_texCoords.GetCount());
    WriteFaces(out, merged.m_faces.GetData(), 0, merged.m_faces.GetCount(), nullptr, nullptr);
    WriteEnd(out);
}
