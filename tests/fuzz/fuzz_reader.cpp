// The loader's splitting and line parsing on arbitrary bytes: no read outside the buffer,
// no undefined behaviour, the whole-buffer parse equal to parsing its lines one by one
// through both line entry points, and equal to the block-by-block load.
#include "fuzz_input.h"
#include "same_elements.h"

#include "mesh/obj_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool SameMesh(const CObjMesh& a, const CObjMesh& b)
{
    return SameElements(a.m_vertices, b.m_vertices) && SameElements(a.m_texCoords, b.m_texCoords)
        && SameElements(a.m_faces, b.m_faces);
}

int32_t Elements(const CObjMesh& mesh)
{
    return mesh.m_vertices.GetCount() + mesh.m_texCoords.GetCount() + mesh.m_faces.GetCount();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    ExactCopy buffer(data, size);
    CObjMesh whole;
    ParseObjBuffer(whole, buffer.Begin(), buffer.Size());

    // The same bytes as separate lines: cut at line feeds, carriage returns dropped, the
    // line ending at its first zero byte, a byte-order mark skipped at the very start.
    const char* p = reinterpret_cast<const char*>(data);
    const char* const end = p + size;
    if (size >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    CObjMesh byRange;
    CObjMesh byLine;
    while (p < end) {
        const char* lf = std::find(p, end, '\n');
        std::string line;
        for (const char* c = p; c < lf && *c != '\0'; ++c) {
            if (*c != '\r')
                line += *c;
        }
        const int32_t before = Elements(byRange);
        {
            ExactCopy exact(reinterpret_cast<const uint8_t*>(line.data()), line.size());
            ParseObjLineRange(byRange, exact.Begin(), exact.End());
        }
        if (Elements(byRange) - before > 1)
            FuzzFail("one line appended more than one element");
        byLine.ParseObjLine(line.c_str());
        p = lf == end ? end : lf + 1;
    }
    if (!SameMesh(whole, byRange))
        FuzzFail("ParseObjBuffer differs from ParseObjLineRange line by line");
    if (!SameMesh(byRange, byLine))
        FuzzFail("ParseObjLineRange differs from ParseObjLine");

    // The file loader's way: the same bytes read twice through a small buffer, cut into
    // runs of whole lines wherever the blocks happen to end.
    if (size > 0 && size <= 0xFFFFFFFFu) {
        const uint32_t blockSize = 1 + data[size - 1] % 64;
        auto load = [&](CObjMesh& mesh, ObjLoadParts parts) {
            std::size_t at = 0;
            return LoadObjStream(
                mesh, static_cast<uint32_t>(size),
                [&](char* to, uint32_t count) {
                    const std::size_t n = std::min<std::size_t>(count, size - at);
                    std::memcpy(to, data + at, n);
                    at += n;
                    return static_cast<uint32_t>(n);
                },
                [&] { at = 0; }, blockSize, parts);
        };
        CObjMesh streamed;
        if (!load(streamed, ObjLoadParts::kEverything) || !SameMesh(whole, streamed))
            FuzzFail("LoadObjStream differs from ParseObjBuffer");
        // Passed over, positions or texture coordinates leave everything else as it was.
        CObjMesh withoutTexCoords;
        if (!load(withoutTexCoords, ObjLoadParts::kWithoutTexCoords)
            || !SameElements(whole.m_vertices, withoutTexCoords.m_vertices)
            || !SameElements(whole.m_faces, withoutTexCoords.m_faces)
            || !withoutTexCoords.m_texCoords.IsEmpty())
            FuzzFail("LoadObjStream without texture coordinates differs from ParseObjBuffer");
        CObjMesh withoutPositions;
        whole.m_vertices.RemoveAll();
        if (!load(withoutPositions, ObjLoadParts::kWithoutPositions)
            || !SameMesh(whole, withoutPositions))
            FuzzFail("LoadObjStream without positions differs from ParseObjBuffer");
    }
    return 0;
}
