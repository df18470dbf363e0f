// The keep-everything conversion in one call, for every front end: read both files, match,
// write the output (and the report when asked for), reporting progress and stopping on
// request. How the work is spread over threads, how a load that collided with the other
// on a file opened exclusively is done again, and how a fault on a second core is
// recovered from are this piece's own business (see conversion.cpp).
#pragma once

#include "common/conversion_control.h"
#include "framework/array.h"
#include "preserve/match.h"
#include "preserve/mesh.h"
#include "topology/follow_mesh.h"

#include <cstdint>
#include <string>

struct PreserveJob {
    std::string sculptPath;
    std::string uvPath;
    std::string outPath;
    // Each coordinate may differ by this much; >= 0.
    double tolerance = kPreserveTolerance;
    // Whether the user gave the tolerance: a given one larger than a quarter of the
    // sculpt's typical edge (see typical_edge.h) is refused, the default never.
    bool toleranceGiven = false;
    // The JSON report, written once the output is in place; empty for none. The caller has
    // made sure it is neither an input nor the output (see the save rules).
    std::string reportPath;
    // Also follow the mesh where the sculpt moved (see topology/follow_mesh.h).
    bool topology = false;
    // Write the faces that took no UVs under a group of their own (see writer.h).
    bool markUnmatched = false;
};

struct PreserveOutcome {
    ConversionEnd end;
    // Filled when end.status is kWritten, for the summary, the lists and the picture: the
    // meshes as read (the sculpt without texture references) and the match.
    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
    // 0-based numbers of the faces that took no UVs, and of those the ambiguous ones, in
    // file order.
    CArray<int32_t> unmatchedFaces;
    CArray<int32_t> ambiguousFaces;
    // With job.topology: where each face's partner came from, and the transform.
    TopologyOutcome topology;
};

// Runs `job` into `outcome` (which it resets first). Never raises: raised failures end up in
// outcome.end as kRaised. A kFailed end has its kind and file set (and for bad input its
// line and reason); its messages: "FILE: cannot be opened",
// "FILE:LINE: what is wrong", "FILE: what is wrong", "FILE: cannot be written"; for a
// sculpt with faces of which none took UVs (kNothingMatched: nothing is then written)
// "SCULPT: no face ..."; for a given tolerance too large for the sculpt (kRefused)
// "SCULPT: a tolerance of ...".
void RunPreserveConversion(
    const PreserveJob& job, const ConversionControl& control, PreserveOutcome& outcome);
