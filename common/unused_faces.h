// How many faces of the UV file no sculpt face took its UVs from, counted the same way by
// the matching of both modes and by the plain report.
#pragma once

#include "framework/array.h"

#include <cstdint>

// `partnerOf(f)` for f in [0, partnerCount) is the UV face sculpt face f took its UVs from,
// or a negative number for none; `counted(u)` tells whether UV face u, in [0, faceCount),
// counts at all (the keep-everything mode leaves out faces without texture references).
// Returns how many counted UV faces no sculpt face names. Partners at or past faceCount
// name no UV face.
template <class PartnerOf, class Counted>
int32_t CountUnusedFaces(
    int32_t partnerCount, PartnerOf&& partnerOf, int32_t faceCount, Counted&& counted)
{
    CArray<uint8_t> usedFaces;
    usedFaces.SetSize(faceCount);
    uint8_t* used = usedFaces.GetData();
    for (int32_t f = 0; f < partnerCount; ++f) {
        const int32_t u = partnerOf(f);
        if (u >= 0 && u < faceCount)
            used[u] = 1;
    }
    int32_t unused = 0;
    for (int32_t u = 0; u < faceCount; ++u)
        unused += used[u] == 0 && counted(u) ? 1 : 0;
    return unused;
}
