#include "transfer/merged_obj_lines.h"

#include "common/contact_address.h"
#include "framework/prefetch.h"
#include "number/number_print.h"
#include "number/put_text.h"
#include "transfer/uv_merge.h"

#include <cstring>

namespace {

constexpr std::size_t kMaxLine = kMaxMergedLine;

// Indices are written one-based; the sum wraps like the 32-bit arithmetic it stands for.
char* PutIndex(int32_t index, char* out)
{
    return FormatInt(static_cast<int32_t>(static_cast<uint32_t>(index) + 1u), out);
}

} // namespace

void WriteHead(CBlockWriter& out, int32_t vertexCount, int32_t faceCount)
{
    // The address is the builder's to choose and may be long; it is copied as it is,
    // never interpreted.
    out.Append("g Karvel ", 9);
    out.Append(kContactAddress, std::strlen(kContactAddress));

    char* line = out.Reserve(kMaxLine);
    line = PutText("\n#Vertex Count ", line);
    line = FormatInt(vertexCount, line);
    line = PutText("\n#Face Count ", line);
    line = FormatInt(faceCount, line);
    *line++ = '\n';
    out.Commit(line);
}

template <class Out>
void WritePositions(Out& out, const ObjVec3* positions, int32_t first, int32_t last)
{
    for (int32_t i = first; i < last; ++i) {
        char* line = out.Reserve(kMaxLine);
        *line++ = 'v';
        *line++ = ' ';
        line = FormatFixed6(positions[i].x, line);
        *line++ = ' ';
        line = FormatFixed6(positions[i].y, line);
        *line++ = ' ';
        line = FormatFixed6(positions[i].z, line);
        *line++ = '\n';
        out.Commit(line);
    }
}

template <class Out>
void WriteTexCoords(Out& out, const ObjVec3* texCoords, int32_t first, int32_t last)
{
    for (int32_t i = first; i < last; ++i) {
        char* line = out.Reserve(kMaxLine);
        line = PutText("vt ", line);
        line = FormatFixed6(texCoords[i].x, line);
        *line++ = ' ';
        line = FormatFixed6(texCoords[i].y, line);
        *line++ = '\n';
        out.Commit(line);
    }
}

template <class Out>
void WriteFaces(Out& out, const ObjQuad* faces, int32_t first, int32_t last, const int32_t* partner,
    const ObjQuad* uvFaces)
{
    for (int32_t i = first; i < last; ++i) {
        ObjQuad face = faces[i];
        if (partner != nullptr) {
            // UV-source faces come in another order; ask for them a few lines ahead.
            if (i + kLookAhead < last && partner[i + kLookAhead] >= 0)
                Prefetch(uvFaces + partner[i + kLookAhead]);
            if (partner[i] >= 0)
                CopyCornerUVs(face, faces[i], uvFaces[partner[i]]);
        }
        char* line = out.Reserve(kMaxLine);
        *line++ = 'f';
        for (int k = 0; k < 4; ++k) {
            const int32_t v = face.Vertex(k);
            const int32_t t = face.Tex(k);
            // A corner the face line never had (a triangle's fourth) would come out as
            // "0/0", which no importer accepts; it is left out instead.
            if (v == -1 && t == -1)
                continue;
            *line++ = ' ';
            line = PutIndex(v, line);
            *line++ = '/';
            line = PutIndex(t, line);
        }
        *line++ = '\n';
        out.Commit(line);
    }
}

template void WritePositions(CBlockWriter&, const ObjVec3*, int32_t, int32_t);
template void WritePositions(CTextChunk&, const ObjVec3*, int32_t, int32_t);
template void WriteTexCoords(CBlockWriter&, const ObjVec3*, int32_t, int32_t);
template void WriteTexCoords(CTextChunk&, const ObjVec3*, int32_t, int32_t);
template void WriteFaces(
    CBlockWriter&, const ObjQuad*, int32_t, int32_t, const int32_t*, const ObjQuad*);
template void WriteFaces(
    CTextChunk&, const ObjQuad*, int32_t, int32_t, const int32_t*, const ObjQuad*);

void WriteEnd(CBlockWriter& out)
{
    // An empty last line and a zero byte close every file this program writes.
    const char closing[2] = { '\n', '\0' };
    out.Append(closing, sizeof closing);
    out.Drain();
}
