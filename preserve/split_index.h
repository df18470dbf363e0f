// The UV faces around each spot, for the faces the UV package split (split_faces.h): per
// spot, the textured faces with a corner on it (each once), and per face one record of its
// number, corner count, first corner and its corners' spots side by side, so that looking
// at a face around a spot costs one scattered load rather than one each for its corner
// count, its vertices and their spots. Built once, linear in the UV file's corners.
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"

#include <cstdint>

class CSplitIndex {
public:
    // `spotOf`: per UV vertex its spot (negative for none), or null when each is its own.
    void Build(const CPolyMesh& uv, const int32_t* spotOf);

    // One face's record: its number, its corner count m, its first corner in the UV file's
    // corner arrays, then each corner's spot (or -1).
    const int32_t* Record(int32_t at) const { return m_records.GetData() + at; }
    static constexpr int32_t kHead = 3;
    static int32_t Face(const int32_t* record) { return record[0]; }
    static int32_t Corners(const int32_t* record) { return record[1]; }
    static int32_t FirstCorner(const int32_t* record) { return record[2]; }
    static const int32_t* Spots(const int32_t* record) { return record + kHead; }
    // The records of the faces around `spot`: where they start, [begin, end) of Around.
    int32_t Begin(int32_t spot) const { return m_starts.GetData()[spot]; }
    int32_t End(int32_t spot) const { return m_starts.GetData()[spot + 1]; }
    int32_t Around(int32_t i) const { return m_around.GetData()[i]; }
    const void* AroundAddress(int32_t i) const { return m_around.GetData() + i; }
    const void* StartAddress(int32_t spot) const { return m_starts.GetData() + spot; }

private:
    CArray<int32_t> m_records;
    CArray<int32_t> m_starts;
    // Offsets into m_records, grouped by spot.
    CArray<int32_t> m_around;
};
