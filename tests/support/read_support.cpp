#include "support/read_support.h"

#include "common/line_blocks.h"
#include "mesh/line_scan.h"
#include "mesh/obj_reader.h"

void ParseObjBuffer(CObjMesh& mesh, char* data, std::size_t size)
{
    char* const end = data + size;
    char* const p = SkipByteOrderMark(data, end);
    ReserveObjLines(mesh, CountLineKinds(p, end), ObjLoadParts::kEverything);
    ParseObjLines(mesh, p, end, ObjLoadParts::kEverything);
}

PolyRead ReadPolyObjStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize,
    CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error)
{
    CPolyObjLoad load(mesh, options);
    load.LoadStream(size, read, blockSize);
    return load.Result(error);
}
