// The reader's building blocks below LoadObjFile, for callers that already hold the bytes
// (tests, fuzzing, benchmarks).
#pragma once

#include "common/progress_relay.h"
#include "framework/file.h"
#include "mesh/obj_mesh.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// Appends the elements of every line of `data` to `mesh` (without clearing it first).
// Lines end at line feeds; carriage returns are dropped wherever they stand; a zero byte
// ends what the parser sees of its line; a last line without a line feed counts; a UTF-8
// byte-order mark at the very start is skipped. Lines holding a carriage return or a zero
// byte are compacted in place, so `data` is modified.
void ParseObjBuffer(CObjMesh& mesh, char* data, std::size_t size);

// One line as [p, end), without its line feed, carriage returns or zero bytes.
void ParseObjLineRange(CObjMesh& mesh, const char* p, const char* end);

// The file loader's core, for any stream of `size` bytes: read(to, count) delivers up to
// `count` bytes, rewind() starts the stream over. Parses what ParseObjBuffer would parse
// of the same bytes, reading them twice through a buffer of about `blockSize` bytes.
// False, with the mesh emptied, when the stream ends early. Without positions, `v` lines
// append nothing; without texture coordinates, `vt` lines. `meter` hears of every block of
// both passes (the count is the first fifth of the way); false, with the mesh emptied,
// also when it asks to stop before the last block. `threads` (0: ThreadCount()) is how many
// threads count and parse: above 1, each block holds about `blockSize` bytes for each of
// them, cut at line feeds into runs that are counted and parsed at once; the mesh and its
// capacities do not depend on it. The meter hears once per block, from the calling thread;
// its stop is also heard before each run starts, and a stop that leaves a run unread, in
// the last block too, makes the load false.
using ObjStreamRead = std::function<uint32_t(char* to, uint32_t count)>;
using ObjStreamRewind = std::function<void()>;
bool LoadObjStream(CObjMesh& mesh, uint32_t size, const ObjStreamRead& read,
    const ObjStreamRewind& rewind, uint32_t blockSize,
    ObjLoadParts parts = ObjLoadParts::kEverything, const CStageMeter& meter = {}, int threads = 0);

// The same load from an open file of `size` bytes on `threads` threads (at least 1), each
// reading the lines that start in its share of the file with CFile::ReadAt through a
// buffer of about `blockSize` bytes, counting them and then parsing them straight into
// their place: the mesh and its capacities are LoadObjStream's for the same bytes. False,
// with the mesh emptied, when the file came up short or the meter asked to stop; no
// value, with the mesh emptied, when the file held other lines in the second pass than in
// the first (it changed meanwhile), or more elements than the quick count reserves room
// for (which the ordinary load grows into step by step), for the caller to load it
// again the ordinary way. The meter hears from every thread. Raises CFileException /
// CMemoryException on deeper faults.
std::optional<bool> LoadObjFileInRegions(CObjMesh& mesh, const CFile& file, uint32_t size,
    ObjLoadParts parts, const CStageMeter& meter, int threads, uint32_t blockSize);
