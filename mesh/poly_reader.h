// The reader of the keep-everything mode: any OBJ file, faces of three or more corners
// with or without texture and normal references, relative references, continued lines,
// CR LF, a byte-order mark. Unlike the plain reader it refuses what it cannot make sense
// of, naming the line.
#pragma once

#include "mesh/poly_mesh.h"

#include <cstdint>
#include <functional>
#include <string>

enum class PolyRead {
    kRead,
    kCannotOpen,
    kBadInput,
};

// What is wrong and where: the 1-based line (of the first physical line of a continued
// one), or 0 for the file as a whole.
struct PolyReadError {
    uint64_t line = 0;
    std::string message;
};

struct PolyReadOptions {
    // Texture references of faces, and the "vt" lines' values and text. The sculpt side
    // needs none of them.
    bool keepTexture = true;
};

// Replaces `mesh` with the file's contents. kCannotOpen when the file cannot be opened;
// kBadInput with `error` filled for a file that is not valid OBJ (the mesh is then
// empty). Raises CFileException / CMemoryException on deeper faults.
PolyRead ReadPolyObjFile(
    const std::string& path, CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error);

// The same for any stream of `size` bytes, read twice through a buffer of about
// `blockSize` bytes: read(to, count) delivers up to `count` bytes, rewind() starts over.
using PolyStreamRead = std::function<uint32_t(char* to, uint32_t count)>;
using PolyStreamRewind = std::function<void()>;
PolyRead ReadPolyObjStream(uint32_t size, const PolyStreamRead& read,
    const PolyStreamRewind& rewind, uint32_t blockSize, CPolyMesh& mesh,
    const PolyReadOptions& options, PolyReadError& error);
