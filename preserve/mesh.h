// A mesh of any polygons as the keep-everything mode reads it: positions in double
// precision (models thousands of units across are compared to a fraction of a
// ten-thousandth), texture coordinates, and faces of three or more corners in one flat
// list of corners. Only what matching and writing need is held; every other line of the
// file is read again from the file itself when it is written.
#pragma once

#include "framework/array.h"
#include "preserve/statement_counts.h"

#include <cstdint>

struct ObjPoint {
    double x;
    double y;
    double z;
};

// The first two numbers of a "vt" line, enough to tell two texture coordinates apart and
// to draw them.
struct ObjUV {
    float u;
    float v;
};

// Whole lines [begin, end), in bytes from the start of the file (which the reader takes
// only below 4 GiB), that hold `lines` lines of one kind.
struct ObjLineRun {
    uint32_t begin;
    uint32_t end;
    int32_t lines;
    // The lines' ByteSum (common/byte_sum.h), for telling whether they still stand there.
    uint64_t sum = 0;

    bool operator==(const ObjLineRun&) const = default;
};

class CPolyMesh {
public:
    CPolyMesh() = default;
    CPolyMesh(const CPolyMesh&) = delete;
    CPolyMesh& operator=(const CPolyMesh&) = delete;

    int32_t FaceCount() const
    {
        return m_faceStarts.GetCount() > 0 ? m_faceStarts.GetCount() - 1 : 0;
    }
    int32_t CornerCount(int32_t face) const
    {
        return m_faceStarts.GetData()[face + 1] - m_faceStarts.GetData()[face];
    }
    // First corner of `face` in the corner arrays.
    int32_t FirstCorner(int32_t face) const { return m_faceStarts.GetData()[face]; }
    // True when every corner of `face` names a texture coordinate.
    bool HasTexture(int32_t face) const;
    // Empties the mesh, releasing its storage.
    void Clear();

    // In file order, as read.
    CArray<ObjPoint> m_positions;
    CArray<ObjUV> m_texCoords;
    // Face f owns corners [m_faceStarts[f], m_faceStarts[f + 1]); FaceCount() + 1 entries.
    CArray<int32_t> m_faceStarts;
    // Zero-based and resolved (relative indices made absolute), one per corner.
    CArray<int32_t> m_cornerVertices;
    // Zero-based, -1 where a corner has none; empty when the reader was asked not to keep
    // them.
    CArray<int32_t> m_cornerTex;
    int32_t m_normalCount = 0;

    // Where the "vt" lines stand in the file, in runs of consecutive lines: they are
    // copied to the output as they stand, so they are read again from the file then
    // rather than held. Empty when the reader was asked not to keep texture coordinates.
    CArray<ObjLineRun> m_texLineRuns;

    // How the file's first line ends ("\n" for a file of one line without a line end).
    const char* m_firstLineEnd = "\n";
    // Whether the file has bytes after its last line end (a last line without one).
    bool m_unterminated = false;
    // The file's length and ByteSum as the reader saw them, so that a later pass over the
    // file can tell whether it changed meanwhile.
    uint64_t m_fileLength = 0;
    uint64_t m_fileSum = 0;
    // Where the reader's parts start and what comes before each, then the file's length
    // and totals: a writer that walks the file again in parts, on several cores, starts
    // each where a line starts, knowing what stands before it. Empty when not read from
    // a file whole.
    CArray<PartStart> m_partStarts;
};
