// The merged OBJ file: group line, two count comments, positions, texture coordinates,
// faces, then an empty line and one zero byte.
#pragma once

#include "common/block_writer.h"
#include "common/progress_relay.h"
#include "framework/file.h"
#include "mesh/obj_mesh.h"

#include <cstdint>

// The merged file written in steps, straight from the inputs (the merged mesh is never
// built: its positions and texture coordinates are the inputs' own, and each face takes
// its partner's texture indices as it is written). It knows nothing of how the partners
// are found: a caller that matches later faces while the first are written hands it the
// faces as they are settled. `meter` is told how far the write has got once per chunk of
// lines, weighed by their usual length. The arguments must outlive the writer.
class CMergedObjWriter {
public:
    CMergedObjWriter(CBlockWriter& out, const CObjMesh& sculpt, const CObjMesh& uvSource,
        const CArray<int32_t>& partners, const CStageMeter& meter);

    // First: everything before the faces (none of it needs a partner). False when the
    // meter asked to stop.
    bool WriteHead();
    // Faces [begin, end), whose partners (one per sculpt face, -1 for none) are in; ranges
    // follow one another. False when the meter asked to stop.
    bool WriteFaces(int32_t begin, int32_t end);
    // After the last face: the closing bytes, and everything goes to the file.
    void WriteEnd();

private:
    bool Report(int32_t coordinates, int32_t faces) const;

    CBlockWriter& m_out;
    const CObjMesh& m_sculpt;
    const CObjMesh& m_uvSource;
    const CArray<int32_t>& m_partners;
    const CStageMeter& m_meter;
    double m_total;
};

// Writes the whole merged mesh to an open file.
void WriteMergedObj(CFile& file, const CObjMesh& merged);
