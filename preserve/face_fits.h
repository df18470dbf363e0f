// Whether and how a UV face lies on a sculpt face, from what the search from the sculpt's
// vertices found: pure functions of the two meshes and the near spots (no grid, no
// threads), so they can be tried on a few hand-made faces. Which of the ways that fit a
// face takes is the matcher's to choose (match.cpp).
#pragma once

#include "preserve/cycle_fits.h"
#include "preserve/mesh.h"
#include "preserve/tolerance_grid.h"
#include "preserve/vertex_search.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

// What fitting reads. `near`: per sculpt vertex, what the search found (vertex_search.h);
// `spotOf`: per UV vertex its spot, or null when every one is a spot of its own.
struct FitInputs {
    const CPolyMesh& sculpt;
    const CPolyMesh& uv;
    const int32_t* near;
    const int32_t* spotOf;
    double tolerance;

    // Whether UV vertex `u` stands on `spot`; read from the spots only where some share
    // one, so that most files look up no more than the vertex numbers.
    bool OnSpot(int32_t u, int32_t spot) const
    {
        return u == spot || (spotOf != nullptr && spotOf[u] == spot);
    }

    // Whether sculpt vertex `s`, which has a spot or several near it, lies within the
    // tolerance of UV vertex `u`.
    bool Fits(int32_t s, int32_t u) const
    {
        const int32_t spot = near[s];
        if (spot >= 0)
            return OnSpot(u, spot);
        assert(spot == kNearSeveral);
        return WithinTolerance(
            sculpt.m_positions.GetData()[s], uv.m_positions.GetData()[u], tolerance);
    }

    // Whether the pairing that puts UV corner `start` on corner 0 and walks the UV face
    // forwards (or backwards, `reversed`) lays every corner within the tolerance.
    bool PairingFits(const int32_t* sculptCorners, const int32_t* uvCorners, int32_t n,
        int32_t start, bool reversed) const
    {
        int32_t j = start;
        for (int32_t i = 0; i < n; ++i) {
            if (!Fits(sculptCorners[i], uvCorners[j]))
                return false;
            if (reversed)
                j = j == 0 ? n - 1 : j - 1;
            else
                j = j + 1 == n ? 0 : j + 1;
        }
        return true;
    }

    // Calls found(pairing) for each way UV face `f` (of n corners) lies on the sculpt face
    // with corners `sculptCorners`, in no particular order, until found returns false.
    // With an anchor corner (one whose vertex has a single spot near it) only the pairings
    // that put that spot on it are tried.
    template <class Found>
    void ForEachFit(
        const int32_t* sculptCorners, int32_t n, int32_t anchor, int32_t f, Found&& found) const
    {
        const int32_t* uvCorners = uv.m_cornerVertices.GetData() + uv.FirstCorner(f);
        const int32_t target = anchor >= 0 ? near[sculptCorners[anchor]] : -1;
        for (int32_t j = 0; j < n; ++j) {
            if (anchor >= 0 && !OnSpot(uvCorners[j], target))
                continue;
            // Corner `anchor` (or 0) on UV corner j: forwards, UV corner j - anchor is on
            // corner 0; backwards, UV corner j + anchor.
            const int32_t a = anchor >= 0 ? anchor : 0;
            const int32_t forward = (j - a + n) % n;
            const int32_t backward = (j + a) % n;
            if (PairingFits(sculptCorners, uvCorners, n, forward, false) && !found(2 * forward))
                return;
            if (PairingFits(sculptCorners, uvCorners, n, backward, true)
                && !found(2 * backward + 1))
                return;
        }
    }

    bool AnyFit(const int32_t* sculptCorners, int32_t n, int32_t anchor, int32_t f) const
    {
        bool any = false;
        ForEachFit(sculptCorners, n, anchor, f, [&](int32_t) {
            any = true;
            return false;
        });
        return any;
    }
};

// Long faces whose every corner has one spot, which may stand on one spot many times over:
// their rotations are found by string matching over the cycles of spots (cycle_fits.h)
// rather than corner by corner. What one thread works in: the spots of the face's corners
// and their failure function, worked out once per face.
struct LongFaceScratch {
    int32_t face = -1;
    CArray<int32_t> spots;
    CArray<int32_t> failure;
};

// For such a face: the spots of its corners and their failure function, into `scratch`.
void LongFaceSpots(const FitInputs& in, int32_t face, LongFaceScratch& scratch);

// The rotations of UV face `f` (one way round) that lay it on the long face in `scratch`.
CycleRotations LongFaceFits(const FitInputs& in, const LongFaceScratch& scratch, int32_t n,
    int32_t f, bool backwards, bool onlyAny);
