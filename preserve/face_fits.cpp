/*
 * Matches long faces as cycles of spots: LongFaceSpots prepares the sculpt face once, then
 * LongFaceFits runs each candidate UV face against that scratch.
 */
#include "preserve/face_fits.h"

void LongFaceSpots(const FitInputs& in, int32_t face, LongFaceScratch& scratch)
{
    // Only the face number is compared, so a scratch must stay with one set of inputs.
    if (scratch.face == face)
        return;
    const int32_t n = in.sculpt.CornerCount(face);
    const int32_t* corners = in.sculpt.m_cornerVertices.GetData() + in.sculpt.FirstCorner(face);
    // Capacity at least doubles: with room for 10, a face of 12 gets 20. Both arrays are refilled
    // below.
    if (scratch.spots.GetCount() < n) {
        scratch.spots.SetSizeForOverwrite(std::max(n, 2 * scratch.spots.GetCount()));
        scratch.failure.SetSizeForOverwrite(scratch.spots.GetCount());
    }
    int32_t* spots = scratch.spots.GetData();
    for (int32_t i = 0; i < n; ++i)
        spots[i] = in.near[corners[i]];
    CycleFailure(spots, n, scratch.failure.GetData());
    scratch.face = face;
}

CycleRotations LongFaceFits(const FitInputs& in, const LongFaceScratch& scratch, int32_t n,
    int32_t f, bool backwards, bool onlyAny)
{
    const int32_t* uvCorners = in.uv.m_cornerVertices.GetData() + in.uv.FirstCorner(f);
    const int32_t* spotOf = in.spotOf;
    // Without spotOf a vertex number is its own spot, so both cycles hold comparable numbers.
    return FitRotations(
        scratch.spots.GetData(), scratch.failure.GetData(), n,
        [&](int32_t j) { return spotOf != nullptr ? spotOf[uvCorners[j]] : uvCorners[j]; },
        backwards, onlyAny);
}
