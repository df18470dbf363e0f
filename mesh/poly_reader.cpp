/*
 * Reads an OBJ stream into a polygon mesh in two passes, and leaves the mesh empty on failure. The
 * first pass counts statements, corners and texture text; Allocate turns the counts into reserved
 * arrays and into the totals that references are checked against. After a rewind the second pass
 * parses the values, and the first bad line sets a failure flag and an error with its number.
 * ReadPolyObjStream owns this order; ReadPolyObjFile adds opening, the size limit and the file's
 * callbacks.
 */
#include "mesh/poly_reader.h"

#include "framework/file.h"
#include "mesh/line_blocks.h"
#include "mesh/obj_lines.h"
#include "mesh/obj_statement.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The largest length a uint32_t holds, one byte short of 4 GiB, because the stream reader takes
// its size as one.
constexpr uint64_t kMaxFileLength = 0xFFFFFFFFull;

struct StatementCounts {
    uint64_t positions = 0;
    uint64_t texCoords = 0;
    uint64_t normals = 0;
    uint64_t faces = 0;
    uint64_t corners = 0;
    uint64_t texTextBytes = 0;
};

// Called on a count before storage is reserved for it. With the texture text total known to fit,
// the parse pass can add up line lengths as int32_t.
int32_t CheckedCount(uint64_t count)
{
    // Beyond the 32-bit counts of the arrays: no machine this runs on could hold it anyway.
    if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        AfxThrowMemoryException();
    return static_cast<int32_t>(count);
}

char* SkipByteOrderMark(char* p, char* end)
{
    return end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0 ? p + 3 : p;
}

// A token as it may be quoted in a message: at most 40 bytes, control bytes as '?'.
std::string Quoted(const char* p, const char* end)
{
    const char* stop = p;
    while (stop < end && !IsObjBlank(*stop))
        ++stop;
    std::string text(p, std::min<std::size_t>(static_cast<std::size_t>(stop - p), 40));
    for (char& c : text) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
        // otherwise be negative, pass the test for control bytes and turn into '?'.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    if (stop - p > 40)
        text += "...";
    return "'" + text + "'";
}

// State for one read, carried across blocks: Count per block, Allocate once, Parse per block, then
// Finish if nothing failed. The caller's mesh and error are held by reference and must outlive it.
class CPolyParser {
public:
    CPolyParser(CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error)
        : m_mesh(mesh)
        , m_keepTexture(options.keepTexture)
        , m_error(error)
    {
    }

    // First pass: how many of everything, so that every array is allocated once.
    void Count(char* p, char* end)
    {
        if (m_first) {
            p = SkipByteOrderMark(p, end);
            m_first = false;
            if (p < end) {
                const char* lf = static_cast<const char*>(
                    std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                // Only the file's first line decides. The test lf > p keeps lf[-1] inside the
                // block when the file opens with an empty line.
                m_mesh.m_crlf = lf != nullptr && lf > p && lf[-1] == '\r';
            }
        }
        if (end > p)
            m_mesh.m_unterminated = end[-1] != '\n';
        ForEachObjLine(p, end, [&](const ObjLine& line) { CountLine(line); });
    }

    void Allocate()
    {
        m_mesh.m_positions.Reserve(CheckedCount(m_counts.positions));
        // One entry more than there are faces: a leading 0, then the end of each face. A triangle
        // and a quad give 0, 3, 7, so face i spans entries i to i + 1.
        m_mesh.m_faceStarts.Reserve(CheckedCount(m_counts.faces + 1));
        m_mesh.m_cornerVertices.Reserve(CheckedCount(m_counts.corners));
        // The totals let a positive reference name an element that is defined further down the
        // file.
        m_totalPositions = CheckedCount(m_counts.positions);
        m_totalTexCoords = CheckedCount(m_counts.texCoords);
        m_totalNormals = CheckedCount(m_counts.normals);
        if (m_keepTexture) {
            m_mesh.m_texCoords.Reserve(m_totalTexCoords);
            m_mesh.m_cornerTex.Reserve(CheckedCount(m_counts.corners));
            m_mesh.m_texLineText.Reserve(CheckedCount(m_counts.texTextBytes));
            m_mesh.m_texLineEnds.Reserve(m_totalTexCoords);
        }
        m_mesh.m_faceStarts.Add(0);
        m_first = true;
    }

    // Second pass: the values, checked.
    void Parse(char* p, char* end)
    {
        if (m_first) {
            p = SkipByteOrderMark(p, end);
            m_first = false;
        }
        ForEachObjLine(p, end, [&](const ObjLine& line) {
            // Later lines are passed over once one has failed, which keeps the first error from
            // being overwritten.
            if (!m_failed)
                ParseLine(line);
            // Advanced after parsing, so an error in a continued statement carries the number of
            // its first line.
            m_line += line.physicalLines;
        });
    }

    bool Failed() const { return m_failed; }
    void Finish() { m_mesh.m_normalCount = m_totalNormals; }

private:
    // The statement's bytes: the line itself, or for a continued line a joined copy.
    template <class Use> void WithContent(const ObjLine& line, Use&& use)
    {
        if (!line.continued) {
            use(line.begin, line.contentEnd);
            return;
        }
        // One buffer serves every continued line, so the pointers given to `use` hold only until
        // the next such line. The unjoined length is taken as enough room, with one byte as the
        // least.
        m_joined.SetSize(
            static_cast<int32_t>(std::max<std::ptrdiff_t>(line.contentEnd - line.begin, 1)));
        char* const joined = m_joined.GetData();
        use(joined, JoinObjLine(line, joined));
    }

    void CountLine(const ObjLine& line)
    {
        WithContent(line, [&](const char* p, const char* end) {
            const char* rest = nullptr;
            switch (ClassifyObjStatement(p, end, &rest)) {
            case ObjKeyword::kPosition:
                ++m_counts.positions;
                break;
            case ObjKeyword::kTexCoord:
                ++m_counts.texCoords;
                // Measures the line as it stands in the block, not the joined copy, because
                // ParseTexCoord stores those same bytes; the two must stay in step or the reserve
                // is wrong.
                m_counts.texTextBytes += static_cast<uint64_t>(line.contentEnd - line.begin);
                break;
            case ObjKeyword::kNormal:
                ++m_counts.normals;
                break;
            case ObjKeyword::kFace:
                ++m_counts.faces;
                m_counts.corners += CountObjTokens(rest, end);
                break;
            case ObjKeyword::kOther:
                break;
            }
        });
    }

    // Only records the failure; control comes back, so callers must return or test m_failed before
    // storing anything.
    void Fail(std::string message)
    {
        m_failed = true;
        m_error.line = m_line;
        m_error.message = std::move(message);
    }

    void ParseLine(const ObjLine& line)
    {
        WithContent(line, [&](const char* p, const char* end) {
            const char* rest = nullptr;
            switch (ClassifyObjStatement(p, end, &rest)) {
            case ObjKeyword::kPosition:
                ParsePosition(rest, end);
                break;
            case ObjKeyword::kTexCoord:
                ParseTexCoord(rest, end, line);
                break;
            case ObjKeyword::kNormal:
                // The numbers of a normal are neither stored nor checked; the count is what
                // negative references resolve against.
                ++m_seenNormals;
                break;
            case ObjKeyword::kFace:
                ParseFace(rest, end);
                break;
            case ObjKeyword::kOther:
                break;
            }
        });
    }

    // Reads `want` numbers into `values` and checks that whatever follows is numbers too
    // (colours after a position, a third texture coordinate). Counts the numbers read.
    int ScanNumbers(const char* p, const char* end, double* values, int want)
    {
        int count = 0;
        for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
            double value = 0.0;
            const char* next = ScanObjReal(p, end, value);
            if (next == nullptr) {
                Fail(Quoted(p, end) + " is not a number");
                return count;
            }
            // Surplus numbers are checked and counted but not kept: a position line "v 1 2 3 0.5
            // 0.5 0.5" gives a count of 6 and stores 1, 2, 3.
            if (count < want)
                values[count] = value;
            ++count;
            p = next;
        }
        return count;
    }

    void ParsePosition(const char* p, const char* end)
    {
        double xyz[3] = { 0.0, 0.0, 0.0 };
        const int count = ScanNumbers(p, end, xyz, 3);
        // Tested before the count, since a bad number also ends the scan early and its message
        // would be replaced by the one below.
        if (m_failed)
            return;
        if (count < 3) {
            Fail("a position needs three numbers, this one has " + std::to_string(count));
            return;
        }
        m_mesh.m_positions.Add({ xyz[0], xyz[1], xyz[2] });
    }

    void ParseTexCoord(const char* p, const char* end, const ObjLine& line)
    {
        double uv[2] = { 0.0, 0.0 };
        const int count = ScanNumbers(p, end, uv, 2);
        if (m_failed)
            return;
        // One number is enough; "vt 0.5" is stored as (0.5, 0).
        if (count < 1) {
            Fail("a texture coordinate needs at least one number");
            return;
        }
        // Counted even when texture is not kept, because faces still have their texture references
        // checked.
        ++m_seenTexCoords;
        if (!m_keepTexture)
            return;
        m_mesh.m_texCoords.Add({ static_cast<float>(uv[0]), static_cast<float>(uv[1]) });
        // Room was reserved in the first pass, so this never reallocates.
        CArray<char>& text = m_mesh.m_texLineText;
        const int32_t at = text.GetCount();
        // The line's own bytes go in, not p to end, which may be the joined copy. Its text starts
        // where the previous line's entry in m_texLineEnds says that one ended, or at 0 for the
        // first.
        const auto length = static_cast<int32_t>(line.contentEnd - line.begin);
        text.SetSize(at + length);
        std::memcpy(text.GetData() + at, line.begin, static_cast<std::size_t>(length));
        m_mesh.m_texLineEnds.Add(text.GetCount());
    }

    // The zero-based index a reference names, or -1 after reporting why it names none.
    int32_t Resolve(int64_t ref, int32_t seen, int32_t total, const char* what, const char* token,
        const char* end)
    {
        // With 5 elements seen of 8, -1 gives index 4 and 8 gives index 7, while -6 and 9 give -1.
        const int32_t index = ResolveObjIndex(ref, seen, total);
        if (index < 0)
            FailReference(ref, seen, total, what, token, end);
        return index;
    }

    // Kept out of the corner loop, which runs for nearly every byte of a face line.
    [[gnu::noinline, gnu::cold]] void FailReference(int64_t ref, int32_t seen, int32_t total,
        const char* what, const char* token, const char* end)
    {
        const std::string refText = std::to_string(ref);
        if (ref > 0) {
            Fail(Quoted(token, end) + " refers to " + what + " " + refText + ", but the file has "
                + std::to_string(total));
        } else {
            Fail(Quoted(token, end) + " refers to " + what + " " + refText + ", but only "
                + std::to_string(seen) + " come before this line");
        }
    }

    [[gnu::noinline, gnu::cold]] void FailCorner(const char* p, const char* end, bool zero)
    {
        if (zero)
            Fail(Quoted(p, end) + " holds the index 0; indices start at 1");
        else
            Fail(Quoted(p, end) + " is not a face corner (v, v/vt, v//vn or v/vt/vn)");
    }

    [[gnu::noinline, gnu::cold]] void FailCornerCount(int32_t corners)
    {
        // Its corners are already in the list; the mesh is dropped anyway.
        Fail("a face needs at least 3 corners, this one has " + std::to_string(corners));
    }

    void ParseFace(const char* p, const char* end)
    {
        int32_t corners = 0;
        for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
            ObjCornerRef ref {};
            bool zero = false;
            const char* next = ScanObjCorner(p, end, ref, zero);
            if (next == nullptr || zero) {
                // The result of the scan decides the wording, not `zero`: for "0/x" the flag is
                // already set when the scan gives up, and the token is reported as no corner
                // rather than as index 0.
                FailCorner(p, end, next != nullptr);
                return;
            }
            const int32_t vertex = Resolve(
                ref.vertex, m_mesh.m_positions.GetCount(), m_totalPositions, "position", p, end);
            if (vertex < 0)
                return;
            int32_t tex = -1;
            // Here 0 can only mean absent, since a written 0 was refused above. The corner then
            // keeps -1.
            if (ref.tex != 0) {
                tex = Resolve(
                    ref.tex, m_seenTexCoords, m_totalTexCoords, "texture coordinate", p, end);
                if (tex < 0)
                    return;
            }
            if (ref.normal != 0
                && Resolve(ref.normal, m_seenNormals, m_totalNormals, "normal", p, end) < 0)
                return;
            // Nothing is added until all references of the corner have resolved, so m_cornerTex,
            // when kept, stays parallel to m_cornerVertices.
            m_mesh.m_cornerVertices.Add(vertex);
            if (m_keepTexture)
                m_mesh.m_cornerTex.Add(tex);
            ++corners;
            p = next;
        }
        if (corners < 3) {
            FailCornerCount(corners);
            return;
        }
        m_mesh.m_faceStarts.Add(m_mesh.m_cornerVertices.GetCount());
    }

    CPolyMesh& m_mesh;
    bool m_keepTexture;
    PolyReadError& m_error;
    StatementCounts m_counts;
    CArray<char> m_joined;
    bool m_first = true;
    bool m_failed = false;
    uint64_t m_line = 1;
    int32_t m_totalPositions = 0;
    int32_t m_totalTexCoords = 0;
    int32_t m_totalNormals = 0;
    // Elements passed so far in the second pass, for negative references.
    int32_t m_seenTexCoords = 0;
    int32_t m_seenNormals = 0;
};

void Empty(CPolyMesh& mesh)
{
    mesh.m_positions.RemoveAll();
    mesh.m_texCoords.RemoveAll();
    mesh.m_faceStarts.RemoveAll();
    mesh.m_cornerVertices.RemoveAll();
    mesh.m_cornerTex.RemoveAll();
    mesh.m_texLineText.RemoveAll();
    mesh.m_texLineEnds.RemoveAll();
    mesh.m_normalCount = 0;
    mesh.m_crlf = false;
    mesh.m_unterminated = false;
}

} // namespace

PolyRead ReadPolyObjStream(uint32_t size, const PolyStreamRead& read,
    const PolyStreamRewind& rewind, uint32_t blockSize, CPolyMesh& mesh,
    const PolyReadOptions& options, PolyReadError& error)
{
    Empty(mesh);
    error = {};
    CLineBlocks blocks(blockSize);
    try {
        CPolyParser parser(mesh, options, error);
        const bool counted = blocks.Walk(
            size, read, [&](char* p, char* end) { parser.Count(p, end); }, EndsObjLine);
        if (counted) {
            parser.Allocate();
            rewind();
        }
        if (!counted
            || !blocks.Walk(
                size, read, [&](char* p, char* end) { parser.Parse(p, end); }, EndsObjLine)) {
            Empty(mesh);
            error = { 0, "the file could not be read whole" };
            return PolyRead::kBadInput;
        }
        if (parser.Failed()) {
            Empty(mesh);
            return PolyRead::kBadInput;
        }
        parser.Finish();
        return PolyRead::kRead;
    } catch (...) {
        Empty(mesh);
        throw;
    }
}

PolyRead ReadPolyObjFile(
    const std::string& path, CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error)
{
    // Emptied here too, since the two early returns below do not reach ReadPolyObjStream.
    Empty(mesh);
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return PolyRead::kCannotOpen;
    const uint64_t length = file.GetLength();
    if (length > kMaxFileLength) {
        error = { 0, "files of 4 GiB or more are not read" };
        return PolyRead::kBadInput;
    }
    const PolyRead result = ReadPolyObjStream(
        static_cast<uint32_t>(length),
        [&](char* to, uint32_t count) { return file.Read(to, count); }, [&] { file.SeekToBegin(); },
        CLineBlocks::kDefaultBlockSize, mesh, options, error);
    file.Close();
    return result;
}
