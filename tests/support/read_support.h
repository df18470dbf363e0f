// The keep-everything reader over a stream the caller holds, in one call: the form tests and
// fuzz targets compare the program's reads with.
#pragma once

#include "preserve/match.h"
#include "preserve/mesh.h"
#include "preserve/reader.h"

#include <cstdint>
#include <string>

// CPolyObjLoad over a stream of `size` bytes on the options' threads, through buffers of about
// `blockSize` bytes: what ReadPolyObjFile makes of a file of the same bytes.
PolyRead ReadPolyObjStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize,
    CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error);

// Both files of a pair read as the keep-everything conversion reads them (the sculpt without
// its texture references) and matched by position, one step after the other: what a
// conversion's outcome is held to. False when either file could not be read.
bool ReadAndMatchPolyPair(const std::string& sculptPath, const std::string& uvPath,
    double tolerance, CPolyMesh& sculpt, CPolyMesh& uv, CPolyMatch& match);
