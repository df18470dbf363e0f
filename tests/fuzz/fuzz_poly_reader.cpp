// The keep-everything reader on arbitrary bytes: no read outside the input, no undefined
// behaviour, the same outcome (mesh or error and its line) through blocks of any size, and
// a mesh whose every reference lies inside it, so that matching and writing can trust it.
#include "fuzz_input.h"
#include "same_elements.h"

#include "preserve/reader.h"
#include "support/read_support.h"

#include <algorithm>
#include <cstring>

namespace {

// The callback keeps no position of its own: the reader names the offset each time, so the same
// code serves both passes, whatever their block size.
PolyRead Read(
    const char* data, std::size_t size, uint32_t blockSize, CPolyMesh& mesh, PolyReadError& error)
{
    return ReadPolyObjStream(
        static_cast<uint32_t>(size),
        [&](uint64_t offset, char* to, uint32_t count) {
            const auto at = static_cast<std::size_t>(offset);
            // A short count marks the end of the input: with size 10, offset 8 and count 4 it
            // copies 2 bytes, and at offset 10 none. The subtraction is unsigned, so the offset
            // must not exceed size.
            const std::size_t n = std::min<std::size_t>(count, size - at);
            std::memcpy(to, data + at, n);
            return static_cast<uint32_t>(n);
        },
        blockSize, mesh, {}, error);
}

void CheckReferences(const CPolyMesh& mesh, std::size_t size)
{
    const int32_t faces = mesh.FaceCount();
    if (mesh.m_faceStarts.GetCount() > 0 && mesh.m_faceStarts[0] != 0)
        FuzzFail("first face does not start at corner 0");
    for (int32_t f = 0; f < faces; ++f) {
        if (mesh.CornerCount(f) < 3)
            FuzzFail("face of fewer than 3 corners");
    }
    // The face starts hold one entry more than there are faces, the last being the total of
    // corners: a triangle and a quad give 0, 3, 7 with 7 corner entries.
    if (faces > 0 && mesh.m_faceStarts[faces] != mesh.m_cornerVertices.GetCount())
        FuzzFail("corner list and face starts disagree");
    if (mesh.m_cornerTex.GetCount() != mesh.m_cornerVertices.GetCount())
        FuzzFail("texture references and corners disagree");
    for (int32_t c = 0; c < mesh.m_cornerVertices.GetCount(); ++c) {
        if (mesh.m_cornerVertices[c] < 0 || mesh.m_cornerVertices[c] >= mesh.m_positions.GetCount())
            FuzzFail("vertex reference outside the positions");
        // -1 marks a corner without a texture coordinate and passes here, while a vertex reference
        // must be 0 or more.
        if (mesh.m_cornerTex[c] < -1 || mesh.m_cornerTex[c] >= mesh.m_texCoords.GetCount())
            FuzzFail("texture reference outside the texture coordinates");
    }
    int64_t texLines = 0;
    uint32_t after = 0;
    for (int32_t i = 0; i < mesh.m_texLineRuns.GetCount(); ++i) {
        const ObjLineRun& run = mesh.m_texLineRuns[i];
        if (run.begin < after || run.end <= run.begin || run.end > size || run.lines < 1)
            FuzzFail("texture line runs out of order or outside the file");
        // At least one byte separates two runs: after a run from 0 to 10 the next may begin at 11
        // at the earliest. The last run's end may equal size.
        after = run.end + 1;
        texLines += run.lines;
    }
    if (texLines != mesh.m_texCoords.GetCount())
        FuzzFail("texture lines and texture coordinates disagree");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    ExactCopy bytes(data, size);
    // The first byte picks blocks of 1 to 16 bytes: 37 gives 1 + 37 % 16 = 6. Empty input has no
    // first byte to read, hence the fixed 1.
    const uint32_t blockSize = size > 0 ? 1u + data[0] % 16u : 1u;
    CPolyMesh whole;
    CPolyMesh blocks;
    PolyReadError wholeError;
    PolyReadError blocksError;
    const PolyRead a = Read(bytes.Begin(), size, 1u << 20, whole, wholeError);
    const PolyRead b = Read(bytes.Begin(), size, blockSize, blocks, blocksError);
    if (a != b || wholeError.line != blocksError.line || wholeError.message != blocksError.message)
        FuzzFail("outcome depends on the block size");
    if (a == PolyRead::kRead) {
        CheckReferences(whole, size);
        if (!SameElements(whole.m_cornerVertices, blocks.m_cornerVertices)
            || !SameElements(whole.m_faceStarts, blocks.m_faceStarts)
            || !EqualElements(whole.m_texLineRuns, blocks.m_texLineRuns))
            FuzzFail("mesh depends on the block size");
    } else if (whole.m_positions.GetCount() != 0 || whole.m_faceStarts.GetCount() != 0) {
        FuzzFail("refused file left a mesh behind");
    }
    return 0;
}
