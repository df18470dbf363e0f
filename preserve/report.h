// The JSON report of a keep-everything conversion (--report): which faces took UVs and which
// did not, and what helps to find out why. Numbers of faces are 1-based, as in the files.
#pragma once

#include "preserve/match.h"
#include "preserve/mesh.h"
#include "topology/follow_mesh.h"

#include <string>

// False when the report could not be created; write failures raise. `topology` is null when
// the mesh was not followed; otherwise the report also names the faces found through the
// mesh and the transform.
bool SavePreserveReport(const std::string& path, const CPolyMesh& sculpt, const CPolyMesh& uv,
    const CPolyMatch& match, const TopologyOutcome* topology = nullptr);
