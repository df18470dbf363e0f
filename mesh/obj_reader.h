// The reader's building blocks below LoadObjFile, for callers that hold the bytes.
#pragma once

#include "common/progress_relay.h"
#include "mesh/line_scan.h"
#include "mesh/obj_mesh.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Appends the elements of every line of [p, end) to `mesh` (without clearing it first), as
// the loader does for each block it reads: lines end at line feeds, the last one with or
// without its own; carriage returns are dropped wherever they stand; a zero byte ends what
// the parser sees of its line. Lines holding a carriage return or a zero byte are compacted
// in place, so the bytes are modified. A byte-order mark is not skipped here. Without
// positions, `v` lines append nothing; without texture coordinates, `vt` lines.
void ParseObjLines(CObjMesh& mesh, char* p, char* end, ObjLoadParts parts);

// Makes room for `counts` more lines of each kind that `parts` keeps (CountLineKinds of the
// bytes to come), so that each array is allocated once.
void ReserveObjLines(CObjMesh& mesh, const LineKindCounts& counts, ObjLoadParts parts);

// One line as [p, end), without its line feed, carriage returns or zero bytes: what
// CObjMesh::ParseObjLine parses.
void ParseObjLineRange(CObjMesh& mesh, const char* p, const char* end);

// The file loader's core, for any stream of `size` bytes: read(to, count) delivers up to
// `count` bytes, rewind() starts the stream over. Parses what ParseObjLines would parse of
// the same bytes after a UTF-8 byte-order mark at the very start, reading them twice
// through a buffer of about `blockSize` bytes.
// False, with the mesh emptied, when the stream ends early. Without positions, `v` lines
// append nothing; without texture coordinates, `vt` lines. `meter` hears of every block of
// both passes (the count is the first fifth of the way); false, with the mesh emptied,
// also when it asks to stop before the last block.
using ObjStreamRead = std::function<uint32_t(char* to, uint32_t count)>;
using ObjStreamRewind = std::function<void()>;
bool LoadObjStream(CObjMesh& mesh, uint32_t size, const ObjStreamRead& read,
    const ObjStreamRewind& rewind, uint32_t blockSize,
    ObjLoadParts parts = ObjLoadParts::kEverything, const CStageMeter& meter = {});
