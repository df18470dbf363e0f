// The JSON report of a conversion (--report): which faces took UVs and which did not, and
// what helps to find out why. Numbers of faces are 1-based, as in the files.
#pragma once

#include "framework/array.h"
#include "mesh/poly_mesh.h"
#include "transfer/poly_match.h"

#include <cstdint>
#include <string>

// The plain mode: `partners` holds each sculpt face's UV-source face or -1. False when the
// report could not be created; write failures raise.
bool SavePlainReport(
    const std::string& path, const CArray<int32_t>& partners, int32_t uvFaceCount, float tolerance);

// The keep-everything mode.
bool SavePreserveReport(
    const std::string& path, const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match);
