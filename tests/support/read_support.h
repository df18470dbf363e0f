// The keep-everything reader over a stream the caller holds, in one call: the form tests and
// fuzz targets compare the program's reads with.
#pragma once

#include "preserve/mesh.h"
#include "preserve/reader.h"

#include <cstdint>

// CPolyObjLoad over a stream of `size` bytes on this thread alone, through buffers of about
// `blockSize` bytes: what ReadPolyObjFile makes of a file of the same bytes.
PolyRead ReadPolyObjStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize,
    CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error);
