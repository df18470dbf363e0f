// The counts of a keep-everything match that the summary and the report give: faces
// matched and ambiguous, UV faces unused and without texture references, and how the
// sculpt's vertices correspond to the UV file's.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "preserve/mesh.h"

#include <cstdint>

class CPolyMatch;

// Fills the counts of `match` (whose faces are all matched, its counts zero) in passes
// side by side on every core, told to `meter` chunk by chunk; false when it asked to stop
// (the counts then left as they were). `near` and `spotOf` are what the search found
// (vertex_search.h; spotOf null when every UV vertex is a spot of its own).
bool CountMatch(CPolyMatch& match, const CPolyMesh& uv, const int32_t* spotOf,
    const CArray<int32_t>& near, const CStageMeter& meter);
