#include "mesh/obj_reader.h"

#include "common/line_blocks.h"
#include "framework/file.h"
#include "framework/memory.h"
#include "mesh/line_scan.h"
#include "number/number_scan.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Drops carriage returns and cuts at the first zero byte, in place; returns the new end.
char* CompactLine(char* p, char* end)
{
    char* out = p;
    for (; p < end; ++p) {
        if (*p == '\0')
            break;
        if (*p != '\r')
            *out++ = *p;
    }
    return out;
}

int32_t ClampCount(uint64_t n)
{
    return n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
        ? std::numeric_limits<int32_t>::max()
        : static_cast<int32_t>(n);
}

// A quick count of the three line kinds, so that each array is allocated once instead of
// growing 1024 elements at a time (which is quadratic in the file size). Lines that only
// become recognisable after carriage returns are dropped are not counted; they just grow
// their array the ordinary way.
template <class T> void ReserveMore(CArray<T>& array, uint64_t more)
{
    array.Reserve(ClampCount(more + static_cast<uint64_t>(array.GetCount())));
}

} // namespace

namespace {

template <ObjLoadParts kParts> void ParseLine(CObjMesh& mesh, const char* p, const char* end)
{
    if (end - p < 3)
        return;
    if (p[0] == 'v' && p[1] == ' ') {
        if constexpr (kParts == ObjLoadParts::kWithoutPositions)
            return;
        float xyz[3] = { 0.0f, 0.0f, 0.0f };
        ScanKeywordFloats(p, end, xyz);
        mesh.m_vertices.Add({ xyz[0], xyz[1], xyz[2] });
    } else if (p[0] == 'v' && p[1] == 't' && p[2] == ' ') {
        if constexpr (kParts == ObjLoadParts::kWithoutTexCoords)
            return;
        float uvw[3] = { 0.0f, 0.0f, 0.0f };
        ScanKeywordFloats(p, end, uvw);
        mesh.m_texCoords.Add({ uvw[0], uvw[1], uvw[2] });
    } else if (p[0] == 'f' && p[1] == ' ') {
        ObjQuad face = {};
        ScanKeywordFacePairs(p, end, face.fields);
        // One-based to zero-based on every field, read or not: a field the line did not
        // supply becomes -1. Wraps like the 32-bit arithmetic it stands for.
        for (int32_t& field : face.fields)
            field = static_cast<int32_t>(static_cast<uint32_t>(field) - 1u);
        mesh.m_faces.Add(face);
    }
}

} // namespace

void ParseObjLineRange(CObjMesh& mesh, const char* p, const char* end)
{
    ParseLine<ObjLoadParts::kEverything>(mesh, p, end);
}

void CObjMesh::ParseObjLine(const char* line)
{
    ParseObjLineRange(*this, line, line + std::strlen(line));
}

namespace {

void Add(LineKindCounts& sum, const LineKindCounts& more)
{
    sum.vertices += more.vertices;
    sum.texCoords += more.texCoords;
    sum.faces += more.faces;
}

// Every line of [p, end), the last one with or without its line feed.
template <ObjLoadParts kParts> void ParseLinesOf(CObjMesh& mesh, char* p, char* const end)
{
    while (p < end) {
        char* stop = const_cast<char*>(FindLineStop(p, end));
        if (stop + 1 < end && stop[0] == '\r' && stop[1] == '\n') {
            // CR LF, as most packages other than the sculpting program write: no copy.
            ParseLine<kParts>(mesh, p, stop);
            p = stop + 2;
            continue;
        }
        if (stop < end && *stop != '\n') {
            // A carriage return or zero byte inside the line: take the slow way for it.
            char* lf
                = static_cast<char*>(std::memchr(stop, '\n', static_cast<std::size_t>(end - stop)));
            char* lineEnd = lf != nullptr ? lf : end;
            ParseLine<kParts>(mesh, p, CompactLine(p, lineEnd));
            p = lf != nullptr ? lf + 1 : end;
            continue;
        }
        ParseLine<kParts>(mesh, p, stop);
        if (stop == end)
            break;
        p = stop + 1;
    }
}

} // namespace

void ParseObjLines(CObjMesh& mesh, char* p, char* end, ObjLoadParts parts)
{
    switch (parts) {
    case ObjLoadParts::kEverything:
        ParseLinesOf<ObjLoadParts::kEverything>(mesh, p, end);
        break;
    case ObjLoadParts::kWithoutPositions:
        ParseLinesOf<ObjLoadParts::kWithoutPositions>(mesh, p, end);
        break;
    case ObjLoadParts::kWithoutTexCoords:
        ParseLinesOf<ObjLoadParts::kWithoutTexCoords>(mesh, p, end);
        break;
    }
}

void ReserveObjLines(CObjMesh& mesh, const LineKindCounts& counts, ObjLoadParts parts)
{
    if (parts != ObjLoadParts::kWithoutPositions)
        ReserveMore(mesh.m_vertices, counts.vertices);
    if (parts != ObjLoadParts::kWithoutTexCoords)
        ReserveMore(mesh.m_texCoords, counts.texCoords);
    ReserveMore(mesh.m_faces, counts.faces);
}

bool LoadObjStream(CObjMesh& mesh, uint32_t size, const ObjStreamRead& read,
    const ObjStreamRewind& rewind, uint32_t blockSize, ObjLoadParts parts, const CStageMeter& meter)
{
    CLineBlocks blocks(blockSize);
    // Asked to stop, the stream delivers nothing more: the walk then ends as it does for a
    // stream that ended early.
    bool stopped = false;
    const auto readOn = [&](char* to, uint32_t count) { return stopped ? 0u : read(to, count); };
    // Bytes handed to either pass so far; the count is the first fifth of the way.
    uint64_t walked = 0;
    const double total = 5.0 * static_cast<double>(size);
    const auto advance = [&](const char* p, const char* end, uint64_t weight) {
        walked += weight * static_cast<uint64_t>(end - p);
        stopped = !meter.Report(static_cast<double>(walked) / total);
    };
    try {
        // Two passes: counting the lines first lets every array be allocated once, at its
        // final size, which is far cheaper than a second copy of the whole file in memory.
        LineKindCounts counts;
        bool first = true;
        if (!blocks.Walk(size, readOn,
                [&](char* p, char* end) {
                    Add(counts, CountLineKinds(first ? SkipByteOrderMark(p, end) : p, end));
                    first = false;
                    advance(p, end, 1);
                })
            || stopped) {
            mesh.Clear();
            return false;
        }
        ReserveObjLines(mesh, counts, parts);
        rewind();
        first = true;
        // A file that shrank between the length query and the read is not loaded from the
        // part that arrived.
        if (!blocks.Walk(size, readOn, [&](char* p, char* end) {
                ParseObjLines(mesh, first ? SkipByteOrderMark(p, end) : p, end, parts);
                first = false;
                advance(p, end, 4);
            })) {
            mesh.Clear();
            return false;
        }
        return true;
    } catch (...) {
        // No half-loaded mesh, whatever went wrong.
        mesh.Clear();
        throw;
    }
}

bool CObjMesh::LoadObjFile(std::string path, ObjLoadParts parts)
{
    return LoadObjFile(std::move(path), parts, CStageMeter());
}

bool CObjMesh::LoadObjFile(std::string path, ObjLoadParts parts, const CStageMeter& meter)
{
    Clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    const uint64_t length = file.GetLength();
    if (length == 0 || length > kMaxFileLength) {
        file.Close();
        return false;
    }
    const bool loaded = LoadObjStream(
        *this, static_cast<uint32_t>(length),
        [&](char* to, uint32_t count) { return file.Read(to, count); }, [&] { file.SeekToBegin(); },
        CLineBlocks::kDefaultBlockSize, parts, meter);
    file.Close();
    return loaded;
}
