// The first two steps of the keep-everything matching, which spread over cores: the UV
// file's own indexes, then the search from every sculpt vertex for the spots of the UV file
// within the tolerance (a spot: the lowest-numbered UV vertex of a set with equal
// coordinates). Each step takes what the one before returns, so they cannot be run out of
// order; the face matching (match.h) takes what the search returns.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "preserve/face_table.h"
#include "preserve/mesh.h"
#include "preserve/tolerance_grid.h"

#include <cstdint>
#include <memory>

// near[] values besides a spot.
inline constexpr int32_t kNearNone = -1;
inline constexpr int32_t kNearSeveral = -2;

// What the matching needs of the UV file alone: the tolerance grid of its vertices and the
// table of its faces by their corners.
struct UvSide {
    CPointGrid grid;
    CUvFaceTable table;
};

// Builds both indexes side by side, each on a share of the cores, telling
// `meter` how far the farther one has got. A fault beside the caller is forgotten and its
// index built again on the caller's threads, where it raises: it may have come from
// building both at once. Null when the meter asked to stop. `uv` must outlive the result.
std::unique_ptr<UvSide> PrepareUvSide(
    const CPolyMesh& uv, double tolerance, const CStageMeter& meter = {});

// What the search found: for each sculpt vertex its one spot within the tolerance,
// kNearNone or kNearSeveral (two spots are as many as the matching needs to know of), and
// the UV side it was found in.
struct NearSpots {
    std::unique_ptr<UvSide> uvSide;
    CArray<int32_t> near;
    bool anySeveral = false;
};

// The search from every vertex of `sculpt` through the grid of `uvSide`, in chunks that
// `threads` threads (the caller one of them) take in turn, telling `meter` after each how
// much of the whole is done. Null when the meter asked to stop.
std::unique_ptr<NearSpots> SearchNearSpots(std::unique_ptr<UvSide> uvSide, const CPolyMesh& sculpt,
    const CStageMeter& meter = {}, int threads = 2);
