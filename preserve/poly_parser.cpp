#include "preserve/poly_parser.h"

#include "common/byte_sum.h"
#include "preserve/read_errors.h"
#include "preserve/statement.h"

#include <algorithm>

// `m_at` starts as a copy of `before`, so its counts run over the whole file and relative
// references can reach back into earlier parts. The reader refuses totals above the int32_t
// maximum before it makes a parser, so the casts lose nothing.
CPolyParser::CPolyParser(CPolyMesh& mesh, bool keepTexture, const StatementCounts& totals,
    const StatementCounts& before, const StatementCounts& after, CTexLineRuns& texLines,
    PolyReadError& error)
    : m_mesh(mesh)
    , m_keepTexture(keepTexture)
    , m_error(error)
    , m_texLines(texLines)
    , m_at(before)
    , m_end(after)
    , m_totalPositions(static_cast<int32_t>(totals.positions))
    , m_totalTexCoords(static_cast<int32_t>(totals.texCoords))
    , m_totalNormals(static_cast<int32_t>(totals.normals))
{
}

void CPolyParser::Fail(std::string message)
{
    m_failed = true;
    m_error.line = m_at.lines + 1;
    m_error.message = std::move(message);
}

// More of something than the count found: the file is not the one counted.
void CPolyParser::Changed()
{
    // No message is set: `m_failed` ends the parsing, while `m_changed` keeps Failed() false, so
    // this is not told as a wrong statement.
    m_failed = true;
    m_changed = true;
}

// The functions a line goes through are inline, as they were written in the class: calls
// per line and per statement cost the parse a few per cent.
inline void CPolyParser::ParseLine(const ObjSourceLine& line)
{
    const char* const end = line.textEnd;
    const char* rest = nullptr;
    switch (ClassifyObjStatement(line.text, end, &rest)) {
    case ObjKeyword::kPosition:
        ParsePosition(rest, end);
        break;
    case ObjKeyword::kTexCoord:
        ParseTexCoord(rest, end, line);
        break;
    case ObjKeyword::kNormal:
        // Normals are only counted, for checking the references to them; their numbers are neither
        // read nor stored.
        if (m_at.normals == m_end.normals)
            Changed();
        else
            ++m_at.normals;
        break;
    case ObjKeyword::kFace:
        ParseFace(rest, end);
        break;
    case ObjKeyword::kLine:
        ParsePolyline(rest, end);
        break;
    case ObjKeyword::kOther:
        break;
    }
}

// Reads `want` numbers into `values` and checks that whatever follows is numbers too
// (colours after a position, a third texture coordinate). Counts the numbers read.
inline int CPolyParser::ScanNumbers(const char* p, const char* end, double* values, int want)
{
    int count = 0;
    for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
        double value = 0.0;
        const char* next = ScanObjReal(p, end, value);
        if (next == nullptr) {
            Fail(read_errors::NotANumber(p, end));
            return count;
        }
        // The count goes on past `want`: for "1 2 3 0.5" and 3 wanted, three values are stored and
        // 4 is returned, so callers test only for too few.
        if (count < want)
            values[count] = value;
        ++count;
        p = next;
    }
    return count;
}

inline void CPolyParser::ParsePosition(const char* p, const char* end)
{
    double xyz[3] = { 0.0, 0.0, 0.0 };
    const int count = ScanNumbers(p, end, xyz, 3);
    // Tested before the count, which is also short after a bad token; the message about that token
    // would otherwise be replaced.
    if (m_failed)
        return;
    if (count < 3) {
        Fail(read_errors::PositionNumbers(count));
        return;
    }
    if (m_at.positions == m_end.positions) {
        Changed();
        return;
    }
    m_mesh.m_positions.GetData()[m_at.positions++] = { xyz[0], xyz[1], xyz[2] };
}

inline void CPolyParser::ParseTexCoord(const char* p, const char* end, const ObjSourceLine& line)
{
    double uv[2] = { 0.0, 0.0 };
    const int count = ScanNumbers(p, end, uv, 2);
    if (m_failed)
        return;
    if (count < 1) {
        Fail(read_errors::NoTexCoordNumber());
        return;
    }
    if (m_at.texCoords == m_end.texCoords) {
        Changed();
        return;
    }
    const uint64_t index = m_at.texCoords++;
    if (!m_keepTexture)
        return;
    m_mesh.m_texCoords.GetData()[index] = { static_cast<float>(uv[0]), static_cast<float>(uv[1]) };
    const auto size = static_cast<std::size_t>(line.physical.next - line.physical.begin);
    // Summed a stretch of consecutive lines at a time, not line by line: one call per run
    // and block of the file.
    if (m_texFrom == nullptr || m_texTo != line.physical.begin) {
        SumTexLines();
        m_texFrom = line.physical.begin;
        m_texFromOffset = line.offset;
    }
    m_texTo = line.physical.next;
    m_texLines.Add(line.offset, line.offset + size);
}

// The zero-based index a reference names, or -1 after reporting why it names none.
// `part`: which reference of the corner `token` it is (0 vertex, 1 texture, 2 normal).
inline int32_t CPolyParser::Resolve(int64_t ref, int32_t seen, int32_t total, const char* what,
    int part, const char* token, const char* end)
{
    const int32_t index = ResolveObjIndex(ref, seen, total);
    // The error is set here, so callers need only return on a negative index.
    if (index < 0)
        FailReference(ref, seen, total, what, part, token, end);
    return index;
}

// Kept out of the corner loop, which runs for nearly every byte of a face line.
void CPolyParser::FailReference(int64_t ref, int32_t seen, int32_t total, const char* what,
    int part, const char* token, const char* end)
{
    Fail(read_errors::BadReference(ref, seen, total, what, part, token, end));
}

void CPolyParser::FailCorner(const char* p, const char* end, bool zero)
{
    Fail(zero ? read_errors::ZeroIndex(p, end) : read_errors::NotACorner(p, end));
}

void CPolyParser::FailCornerCount(int32_t corners)
{
    Fail(read_errors::FaceCorners(corners));
}

// Only checked: the writer rewrites the lines that name texture coordinates, and must
// find each of their points naming what it names now.
inline void CPolyParser::ParsePolyline(const char* p, const char* end)
{
    const auto seenPositions = static_cast<int32_t>(m_at.positions);
    const auto seenTexCoords = static_cast<int32_t>(m_at.texCoords);
    int32_t points = 0;
    for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
        ObjCornerRef ref {};
        bool zero = false;
        const char* next = ScanObjCorner(p, end, ref, zero);
        // A normal reference ("v//vn", "v/vt/vn") is the second slash.
        if (next == nullptr || std::count(p, next, '/') > 1) {
            Fail(read_errors::NotALinePoint(p, end));
            return;
        }
        if (zero) {
            FailCorner(p, end, true);
            return;
        }
        if (Resolve(ref.vertex, seenPositions, m_totalPositions, "position", 0, p, end) < 0)
            return;
        // A 0 here means the point has no texture reference; a written 0 was refused above.
        if (ref.tex != 0
            && Resolve(ref.tex, seenTexCoords, m_totalTexCoords, "texture coordinate", 1, p, end)
                < 0)
            return;
        ++points;
        p = next;
    }
    if (points < 2)
        Fail(read_errors::LinePoints(points));
}

inline void CPolyParser::ParseFace(const char* p, const char* end)
{
    const auto seenPositions = static_cast<int32_t>(m_at.positions);
    const auto seenTexCoords = static_cast<int32_t>(m_at.texCoords);
    const auto seenNormals = static_cast<int32_t>(m_at.normals);
    int32_t* const vertices = m_mesh.m_cornerVertices.GetData();
    int32_t* const texRefs = m_mesh.m_cornerTex.GetData();
    int32_t corners = 0;
    for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
        ObjCornerRef ref {};
        bool zero = false;
        const char* next = ScanObjCorner(p, end, ref, zero);
        if (next == nullptr || zero) {
            // A null `next` means the token is no corner at all; otherwise only a zero index can
            // have led here.
            FailCorner(p, end, next != nullptr);
            return;
        }
        const int32_t vertex
            = Resolve(ref.vertex, seenPositions, m_totalPositions, "position", 0, p, end);
        if (vertex < 0)
            return;
        // Stays -1 in the mesh for a corner without a texture reference.
        int32_t tex = -1;
        if (ref.tex != 0) {
            tex = Resolve(
                ref.tex, seenTexCoords, m_totalTexCoords, "texture coordinate", 1, p, end);
            if (tex < 0)
                return;
        }
        // The normal's index is checked and then dropped; the mesh keeps only how many normals
        // there are.
        if (ref.normal != 0
            && Resolve(ref.normal, seenNormals, m_totalNormals, "normal", 2, p, end) < 0)
            return;
        // Corners are stored before their face is known to be good. If it is refused, they stay
        // behind until the reader clears the mesh, as it does for any outcome but kRead.
        if (m_at.corners == m_end.corners) {
            Changed();
            return;
        }
        vertices[m_at.corners] = vertex;
        if (m_keepTexture)
            texRefs[m_at.corners] = tex;
        ++m_at.corners;
        ++corners;
        p = next;
    }
    if (corners < 3) {
        FailCornerCount(corners);
        return;
    }
    if (m_at.faces == m_end.faces) {
        Changed();
        return;
    }
    // Each face writes its end, which is the next one's start; entry 0 is set when the arrays are
    // allocated. Faces of 3 and 4 corners give 0, 3, 7. Incrementing first leaves the entry at a
    // part's start to the part before it.
    m_mesh.m_faceStarts.GetData()[++m_at.faces] = static_cast<int32_t>(m_at.corners);
}

void CPolyParser::Parse(const CObjRun& run)
{
    run.ForEachLine([&](const ObjSourceLine& line) {
        if (!m_failed)
            ParseLine(line);
        m_at.lines += line.physical.physicalLines;
    });
    // The run's bytes are gone with the next one.
    SumTexLines();
}

void CPolyParser::SumTexLines()
{
    if (m_texFrom == nullptr)
        return;
    m_texLines.AddSum(
        ByteSum(m_texFromOffset, m_texFrom, static_cast<std::size_t>(m_texTo - m_texFrom)));
    m_texFrom = nullptr;
}
