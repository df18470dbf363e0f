/*
 * Builds the per-spot face lists as a counting sort in two passes. The first writes one record per
 * textured face and counts the faces on each spot; running sums turn the counts into list starts.
 * The second reads only the records and files each one's offset under its spots, so every list is
 * in face order.
 */
#include "preserve/split_index.h"

#include <cstdint>

void CSplitIndex::Build(const CPolyMesh& uv, const int32_t* spotOf)
{
    const int32_t faces = uv.FaceCount();
    const int32_t spots = uv.m_positions.GetCount();
    const int32_t* vertices = uv.m_cornerVertices.GetData();
    const auto spotAt
        = [&](int32_t c) { return spotOf != nullptr ? spotOf[vertices[c]] : vertices[c]; };
    int64_t recordSize = 0;
    for (int32_t f = 0; f < faces; ++f)
        recordSize += uv.HasTexture(f) ? kHead + int64_t { uv.CornerCount(f) } : 0;
    // Record offsets are kept as 32-bit integers, so the total must fit; a quad takes 3 + 4 = 7
    // entries.
    if (recordSize > INT32_MAX)
        AfxThrowMemoryException();
    m_records.SetSizeForOverwrite(static_cast<int32_t>(recordSize));
    m_starts.SetSize(spots + 1);
    // Which face last counted a spot, so that a face with two corners on one counts it once.
    CArray<int32_t> lastFace;
    lastFace.SetSizeForOverwrite(spots);
    int32_t* last = lastFace.GetData();
    for (int32_t s = 0; s < spots; ++s)
        last[s] = -1;
    int32_t* starts = m_starts.GetData();
    int32_t* records = m_records.GetData();
    int32_t at = 0;
    for (int32_t f = 0; f < faces; ++f) {
        if (!uv.HasTexture(f))
            continue;
        const int32_t first = uv.FirstCorner(f);
        const int32_t n = uv.CornerCount(f);
        records[at] = f;
        records[at + 1] = n;
        records[at + 2] = first;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t spot = spotAt(first + k);
            records[at + kHead + k] = spot;
            if (spot >= 0 && last[spot] != f) {
                last[spot] = f;
                ++starts[spot + 1];
            }
        }
        at += kHead + n;
    }
    // Counts sit one place up, so sums give starts: counts 2, 0, 3 are stored as 0, 2, 0, 3 and
    // become 0, 2, 2, 5.
    for (int32_t s = 0; s < spots; ++s)
        starts[s + 1] += starts[s];
    m_around.SetSizeForOverwrite(starts[spots]);
    int32_t* around = m_around.GetData();
    // Without this reset, the last face counted on each spot would look already listed and its
    // slot would stay unwritten.
    for (int32_t s = 0; s < spots; ++s)
        last[s] = -1;
    CArray<int32_t> fill;
    fill.SetSizeForOverwrite(spots);
    int32_t* next = fill.GetData();
    // Filling advances a copy, since Begin and End still need the starts.
    for (int32_t s = 0; s < spots; ++s)
        next[s] = starts[s];
    for (int32_t r = 0; r < at; r += kHead + records[r + 1]) {
        const int32_t f = records[r];
        for (int32_t k = 0, n = records[r + 1]; k < n; ++k) {
            const int32_t spot = records[r + kHead + k];
            if (spot >= 0 && last[spot] != f) {
                last[spot] = f;
                around[next[spot]++] = r;
            }
        }
    }
}
