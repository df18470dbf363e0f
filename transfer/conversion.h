// The plain conversion in one call, for every front end: the dialog's three steps (load the
// sculpt mesh, load the UV-source mesh, save the merged mesh with kFaceMatchTolerance),
// byte for byte, with the report when asked for, reporting progress and stopping on
// request. The loads overlap, each on half the threads; when they collided on a file
// opened exclusively, or one failed, they are done again in the dialog's order (see
// conversion.cpp).
#pragma once

#include "common/conversion_control.h"
#include "framework/array.h"
#include "mesh/obj_mesh.h"
#include "transfer/merged_save.h"

#include <cstdint>
#include <string>

struct PlainJob {
    std::string sculptPath;
    std::string uvPath;
    std::string outPath;
    // The JSON report, written once the output is in place; empty for none. The caller has
    // made sure it is neither an input nor the output (see the save rules).
    std::string reportPath;
};

struct PlainOutcome {
    ConversionEnd end;
    // Filled when end.status is kWritten: the counts of the summary line, the meshes as
    // loaded (the sculpt without texture coordinates, the UV source without positions: what
    // the merge and the picture read) and each sculpt face's UV-source face or -1.
    MergeSummary summary;
    // Each on cache lines of its own: the two are loaded on two cores at once, and their
    // counts change as they grow.
    alignas(64) CObjMesh sculpt;
    alignas(64) CObjMesh uvSource;
    CArray<int32_t> partners;
    // 0-based numbers of the faces that found no partner, in file order.
    CArray<int32_t> unmatchedFaces;
};

// Runs `job` into `outcome` (which it resets first). Never raises: raised failures end up in
// outcome.end as kRaised. A kFailed end has its kind and file set; its message names the
// step and the file, as in "loading the sculpt mesh failed: PATH" (the others: "loading the
// UV-source mesh", "saving the merged mesh", "saving the report"); the front ends put their
// failure text (ui/failed_text.h) on the line before it.
void RunPlainConversion(
    const PlainJob& job, const ConversionControl& control, PlainOutcome& outcome);
