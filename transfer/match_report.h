// The JSON report of a plain conversion (--report): which faces took UVs and which did not, and
// what helps to find out why. Numbers of faces are 1-based, as in the files.
#pragma once

#include "framework/array.h"

#include <cstdint>
#include <string>

// The plain mode: `partners` holds each sculpt face's UV-source face or -1, and
// `matchedFaces` how many hold a face (the matching's count, not counted again). False when
// the report could not be created; write failures raise.
bool SavePlainReport(const std::string& path, const CArray<int32_t>& partners, int32_t matchedFaces,
    int32_t uvFaceCount, float tolerance);
