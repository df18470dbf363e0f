// The JSON report of a keep-everything conversion (--report): which faces took UVs and which
// did not, and what helps to find out why. Numbers of faces are 1-based, as in the files.
#pragma once

#include "preserve/match.h"
#include "preserve/mesh.h"

#include <string>

// False when the report could not be created; write failures raise.
bool SavePreserveReport(
    const std::string& path, const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match);
