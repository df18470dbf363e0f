// The readers of both modes over bytes the caller holds, in one call each: the whole-input
// forms that tests and fuzz targets compare the programs' streaming reads with.
#pragma once

#include "mesh/obj_mesh.h"
#include "preserve/mesh.h"
#include "preserve/reader.h"

#include <cstddef>
#include <cstdint>

// Appends the elements of every line of `data` to `mesh` (without clearing it first), each
// array allocated once: what LoadObjStream loads from the same bytes, in one block. A UTF-8
// byte-order mark at the very start is skipped; lines holding a carriage return or a zero
// byte are compacted in place, so `data` is modified.
void ParseObjBuffer(CObjMesh& mesh, char* data, std::size_t size);

// CPolyObjLoad over a stream of `size` bytes on this thread alone, through buffers of about
// `blockSize` bytes: what ReadPolyObjFile makes of a file of the same bytes.
PolyRead ReadPolyObjStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize,
    CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error);
