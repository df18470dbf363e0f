// The keep-everything mode's output: the sculpt file as it stands, line for line and byte
// for byte, except that
//  - its own "vt" lines are left out, and the UV file's "vt" lines are written in their
//    order where the sculpt file's first "vt" line stood or right before its first "f"
//    line, whichever comes first (at the end when it had neither);
//  - each "f" line is written anew: its vertex and normal references as positive indices
//    in its own corner order, each corner with the UV file's texture coordinate of the
//    matching corner, or with no texture reference when the face took no UVs;
//  - each "l" line whose points name texture coordinates is written anew without them
//    (which would now name the UV file's), its vertex references as positive indices.
// Lines keep their own line ends; the inserted "vt" lines take the line end of the sculpt
// file's first line (a carriage return where that is a line feed and the line, continued,
// ends in an empty part: a line feed would make the two one line end). Inserted at the end
// after a last line that ends in a backslash (which continues nothing there), they follow
// a blank put after that backslash, so that the line does not take the first of them in.
// Continued lines are copied as they stand, except continued "f" lines and the "l" lines
// written anew, which are written as one.
#pragma once

#include "common/progress_relay.h"
#include "framework/file.h"
#include "preserve/match.h"
#include "preserve/mesh.h"

#include <functional>
#include <string>

// What a caller may hook into the write; each member may be left empty. Whatever a hook
// raises stops the write, as does a hook that returns false.
struct PolyWriteHooks {
    // Called once before the first line that needs `uv` or `match`, which may be filled
    // until then: the lines before it (mostly the positions) are written while the UV file
    // is still being read and matched.
    std::function<bool()> ready;
    // Called with a face count before the matches of the faces below it are first read,
    // and returns once `match` holds them: later faces may be matched while the first are
    // written.
    std::function<bool(int32_t faces)> awaitFaces;
    // Told how far the write has got (the share of the sculpt file walked) once per block
    // read from either input.
    CStageMeter meter;
};

// Writes the output to `out`, reading the sculpt file again from `sculptFile` (opened) and
// the UV file's "vt" lines from `uvPath`, opened when they are first needed. Raises
// CFileException naming the input that no longer holds what `sculpt` or `uv` was read
// from. False when a hook stopped the write (what was written so far is incomplete).
bool WritePreservedObj(CFile& out, const CFile& sculptFile, const std::string& uvPath,
    const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match,
    const PolyWriteHooks& hooks = {});

// Saves through the framework's save piece: false when the output could not be created or
// a hook stopped the write (nothing written, any file at `outPath` untouched); write
// failures raise and leave the file at `outPath` as it was.
bool SavePreservedObj(const std::string& sculptPath, const std::string& uvPath,
    const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match,
    const std::string& outPath, const PolyWriteHooks& hooks = {});
