#include "transfer/obj_writer.h"

#include "framework/memory.h"
#include "framework/prefetch.h"
#include "framework/save_file.h"
#include "framework/side_task.h"
#include "number/number_print.h"
#include "transfer/uv_merge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

const char kContactAddress[] = VELTRANO_CONTACT_ADDRESS;

namespace {

// Output goes to the file in blocks of this size: one system call per line would cost
// more than formatting the line.
constexpr std::size_t kBlockSize = 1u << 20;
// Longest line: "v " and three numbers of kMaxFixed6Chars with blanks and a line feed.
constexpr std::size_t kMaxLine = 3 * (kMaxFixed6Chars + 1) + 4;

class BlockWriter {
public:
    explicit BlockWriter(CFile& file)
        : m_file(file)
        , m_block(static_cast<char*>(AfxAlloc(kBlockSize)))
    {
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Room for one more line of at most kMaxLine bytes.
    char* Reserve()
    {
        if (kBlockSize - m_used < kMaxLine)
            Drain();
        return m_block.get() + m_used;
    }
    void Commit(char* lineEnd) { m_used = static_cast<std::size_t>(lineEnd - m_block.get()); }
    void Append(const char* text, std::size_t size)
    {
        while (size > 0) {
            if (m_used == kBlockSize)
                Drain();
            const std::size_t part = std::min(size, kBlockSize - m_used);
            std::memcpy(m_block.get() + m_used, text, part);
            m_used += part;
            text += part;
            size -= part;
        }
    }
    void Drain()
    {
        if (m_used > 0)
            m_file.Write(m_block.get(), static_cast<uint32_t>(m_used));
        m_used = 0;
    }

private:
    struct Deleter {
        void operator()(char* block) const noexcept { AfxFree(block); }
    };
    CFile& m_file;
    std::unique_ptr<char, Deleter> m_block;
    std::size_t m_used = 0;
};

char* Put(char* out, const char* text)
{
    const std::size_t size = std::strlen(text);
    std::memcpy(out, text, size);
    return out + size;
}

// Indices are written one-based; the sum wraps like the 32-bit arithmetic it stands for.
char* PutIndex(char* out, int32_t index)
{
    return FormatInt(static_cast<int32_t>(static_cast<uint32_t>(index) + 1u), out);
}

// The file in three parts, so that the first (which needs no matching) can be written
// while the faces are still being matched.
void WriteHeadAndCoordinates(BlockWriter& out, const CArray<ObjVec3>& vertices,
    const CArray<ObjVec3>& texCoords, int32_t faceCount)
{
    // The address is the builder's to choose and may be long; it is copied as it is,
    // never interpreted.
    out.Append("g Karvel ", 9);
    out.Append(kContactAddress, std::strlen(kContactAddress));

    char* line = out.Reserve();
    line = Put(line, "\n#Vertex Count ");
    line = FormatInt(vertices.GetCount(), line);
    line = Put(line, "\n#Face Count ");
    line = FormatInt(faceCount, line);
    *line++ = '\n';
    out.Commit(line);

    const ObjVec3* positions = vertices.GetData();
    for (int32_t i = 0, n = vertices.GetCount(); i < n; ++i) {
        line = out.Reserve();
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

    const ObjVec3* uvs = texCoords.GetData();
    for (int32_t i = 0, n = texCoords.GetCount(); i < n; ++i) {
        line = out.Reserve();
        line = Put(line, "vt ");
        line = FormatFixed6(uvs[i].x, line);
        *line++ = ' ';
        line = FormatFixed6(uvs[i].y, line);
        *line++ = '\n';
        out.Commit(line);
    }
}

// Face lines, then the closing bytes. With `partner`, each face first takes the texture
// indices of its UV-source face, as the merge would have put them there.
void WriteFacesAndEnd(BlockWriter& out, const CArray<ObjQuad>& faceList, const int32_t* partner,
    const ObjQuad* uvFaces)
{
    // UV-source faces come in another order; ask for them a few lines ahead.
    constexpr int32_t kLookAhead = 16;
    const ObjQuad* faces = faceList.GetData();
    for (int32_t i = 0, n = faceList.GetCount(); i < n; ++i) {
        ObjQuad face = faces[i];
        if (partner != nullptr) {
            if (i + kLookAhead < n && partner[i + kLookAhead] >= 0)
                Prefetch(uvFaces + partner[i + kLookAhead]);
            if (partner[i] >= 0)
                CopyCornerUVs(face, faces[i], uvFaces[partner[i]]);
        }
        char* line = out.Reserve();
        *line++ = 'f';
        for (int k = 0; k < 4; ++k) {
            const int32_t v = face.Vertex(k);
            const int32_t t = face.Tex(k);
            // A corner the face line never had (a triangle's fourth) would come out as
            // "0/0", which no importer accepts; it is left out instead.
            if (v == -1 && t == -1)
                continue;
            *line++ = ' ';
            line = PutIndex(line, v);
            *line++ = '/';
            line = PutIndex(line, t);
        }
        *line++ = '\n';
        out.Commit(line);
    }

    // An empty last line and a zero byte close every file this program writes.
    const char closing[2] = { '\n', '\0' };
    out.Append(closing, sizeof closing);
    out.Drain();
}

} // namespace

void WriteMergedObj(CFile& file, const CObjMesh& merged)
{
    BlockWriter out(file);
    WriteHeadAndCoordinates(out, merged.m_vertices, merged.m_texCoords, merged.m_faces.GetCount());
    WriteFacesAndEnd(out, merged.m_faces, nullptr, nullptr);
}

bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary)
{
    // The merged mesh is never built: its positions and texture coordinates are the
    // inputs' own, and each face takes its partner's texture indices as it is written.
    const int32_t faceCount = sculpt.m_faces.GetCount();
    CArray<int32_t> ownPartners;
    CArray<int32_t>& partners
        = summary != nullptr && summary->partners != nullptr ? *summary->partners : ownPartners;
    auto match = [&] {
        return MatchFaces(sculpt.m_vertices, sculpt.m_faces, uvSource.m_faces, partners, tolerance);
    };

    // The merge comes first in the save's order of events, so a merge that raises wins
    // over whatever fails in the set-up for writing, and nothing is left behind.
    CSaveFile save;
    std::optional<BlockWriter> out;
    try {
        if (save.Open(path))
            out.emplace(save.File());
    } catch (...) {
        match();
        throw;
    }
    if (!out) {
        match();
        return false;
    }
    int32_t matched = 0;
    {
        // Positions and texture coordinates do not depend on the matching, so they are
        // formatted and written on a second core while the faces are matched.
        CSideTask coordinates([&] {
            WriteHeadAndCoordinates(*out, sculpt.m_vertices, uvSource.m_texCoords, faceCount);
        });
        matched = match();
        coordinates.Rethrow();
    }
    WriteFacesAndEnd(*out, sculpt.m_faces, partners.GetData(), uvSource.m_faces.GetData());
    out.reset();
    if (!save.Commit())
        return false;

    if (summary != nullptr) {
        summary->positions = sculpt.m_vertices.GetCount();
        summary->texCoords = uvSource.m_texCoords.GetCount();
        summary->faces = faceCount;
        summary->matchedFaces = matched;
    }
    return true;
}
