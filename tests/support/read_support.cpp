#include "support/read_support.h"

PolyRead ReadPolyObjStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize,
    CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error)
{
    CPolyObjLoad load(mesh, options);
    load.LoadStream(size, read, blockSize);
    return load.Result(error);
}
