/*
 * Thin wrappers that run the polygon reader and the face matcher one after the other in the
 * caller's thread of control, so a test gets its mesh or match from a single call.
 */
#include "support/read_support.h"

#include "preserve/face_matcher.h"

PolyRead ReadPolyObjStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize,
    CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error)
{
    CPolyObjLoad load(mesh, options);
    load.LoadStream(size, read, blockSize);
    return load.Result(error);
}

bool ReadAndMatchPolyPair(const std::string& sculptPath, const std::string& uvPath,
    double tolerance, CPolyMesh& sculpt, CPolyMesh& uv, CPolyMatch& match)
{
    PolyReadOptions sculptOptions;
    sculptOptions.keepTexture = false;
    PolyReadError error;
    // A sculpt that fails ends the test here: `uv` is not read and `match` stays untouched.
    if (ReadPolyObjFile(sculptPath, sculpt, sculptOptions, error) != PolyRead::kRead
        || ReadPolyObjFile(uvPath, uv, {}, error) != PolyRead::kRead)
        return false;
    MatchPolyFaces(sculpt, uv, tolerance, match);
    return true;
}
