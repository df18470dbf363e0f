/*
 * Reads an OBJ file block by block, joins lines that cross block ends, and parses each line on its
 * own to find the first face with a corner outside the sculpt's positions. The search over two
 * files tries the sculpt first, then the UV source, and stops at the first hit, which the last
 * function puts into a sentence for the user. Line number 0 and an empty path both stand for
 * nothing found.
 */
#include "transfer/plain_face_scan.h"

#include "framework/file.h"
#include "mesh/obj_mesh.h"
#include "mesh/obj_reader.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kBlock = 1 << 20;
constexpr std::size_t kShownBytes = 40;

// Indices count from zero: with 4 positions, 0 to 3 pass, while 4 and anything negative fail.
bool TakesFace(const ObjQuad& face, int32_t positions)
{
    for (int corner = 0; corner < 4; ++corner) {
        if (face.Vertex(corner) < 0 || face.Vertex(corner) >= positions)
            return false;
    }
    return true;
}

// As the plain reader sees a line: carriage returns dropped, cut at a zero byte.
void Compact(std::string& line)
{
    // A merged file ends in a zero byte after its last line feed; the cut leaves an empty line
    // there.
    const std::size_t zero = line.find('\0');
    if (zero != std::string::npos)
        line.resize(zero);
    std::erase(line, '\r');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Told from the line's corners as written: their count, whether each names texture
// coordinates ("v/vt", "v/vt/vn"), else the first vertex index out of the sculpt's range.
std::string Fault(const std::string& line, const ObjQuad* face, int32_t positions)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end && IsBlank(*p))
        ++p;
    // The keyword.
    while (p < end && !IsBlank(*p))
        ++p;
    int corners = 0;
    bool everyTexCoord = true;
    while (p < end) {
        while (p < end && IsBlank(*p))
            ++p;
        if (p == end)
            break;
        const char* const start = p;
        while (p < end && !IsBlank(*p))
            ++p;
        ++corners;
        const auto* slash = static_cast<const char*>(
            std::memchr(start, '/', static_cast<std::size_t>(p - start)));
        // The order of the tests keeps slash[1] inside the corner: "7" has no slash, "7/" ends at
        // it and "7//2" has nothing between, so all three lack texture coordinates.
        if (slash == nullptr || slash + 1 == p || slash[1] == '/')
            everyTexCoord = false;
    }
    // The first fault in this order is the one told: "f 1 2 3" is reported for its 3 corners, not
    // for its missing UVs.
    const std::string cornerCount
        = "a face of " + std::to_string(corners) + (corners == 1 ? " corner" : " corners");
    // A longer face is taken by its first four corners, so it fails by them alone.
    if (corners < 4)
        return cornerCount;
    if (!everyTexCoord)
        return "a face without UVs";
    for (int corner = 0; face != nullptr && corner < 4; ++corner) {
        // Files count vertices from one, so index 8 is told as vertex 9; it is widened before the
        // addition so that the largest index cannot overflow.
        const int32_t vertex = face->Vertex(corner);
        if (vertex < 0 || vertex >= positions)
            return "a face naming vertex " + std::to_string(static_cast<int64_t>(vertex) + 1)
                + ", which the sculpt (with its " + std::to_string(positions)
                + " vertices) does not have";
    }
    return corners == 4 ? "a face the plain mode cannot read" : cornerCount;
}

std::string Shown(const std::string& line)
{
    std::string shown;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would turn into question marks.
    for (char c : line.substr(0, kShownBytes))
        shown += static_cast<unsigned char>(c) < ' ' ? '?' : c;
    if (line.size() > kShownBytes)
        shown += "...";
    return shown;
}

} // namespace

PlainFaceSpot FindFirstUntakableFace(const std::string& path, int32_t positions)
{
    CFile file;
    CFileException::Cause cause = CFileException::generic;
    if (!file.Open(path, CFile::modeRead, &cause))
        AfxThrowFileException(cause, AfxFullPath(path));
    std::vector<char> block(kBlock);
    std::string line;
    uint64_t number = 1;
    bool first = true;
    CObjMesh scratch;
    std::string fault;
    // Judges the line gathered so far and, when it is refused, leaves the reason in `fault`. It
    // alters `line`, so the callers copy the text first to show it as written.
    const auto look = [&]() {
        Compact(line);
        // The byte-order mark at the very start is passed over, as the reader does.
        if (first && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        first = false;
        ParseObjLineRange(scratch, line.data(), line.data() + line.size());
        const bool taken
            = scratch.m_faces.GetCount() == 0 || TakesFace(scratch.m_faces[0], positions);
        if (!taken)
            fault = Fault(line, &scratch.m_faces[0], positions);
        // Emptied after every line, so that m_faces[0] is the current line's face and the scratch
        // mesh does not grow with the file.
        scratch.m_faces.RemoveAll();
        scratch.m_vertices.RemoveAll();
        scratch.m_texCoords.RemoveAll();
        return taken;
    };
    for (;;) {
        const uint32_t got = file.Read(block.data(), kBlock);
        const char* p = block.data();
        const char* end = p + got;
        while (p < end) {
            const char* lf
                = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (lf == nullptr) {
                // The line goes on in the next block: its start stays in `line`, and the number
                // moves on only at a line feed.
                line.append(p, end);
                break;
            }
            line.append(p, lf);
            p = lf + 1;
            std::string text = line;
            if (!look())
                return { number, Shown(text), fault };
            line.clear();
            ++number;
        }
        // A short read is taken as the end; a file that exactly fills its last block takes one
        // more read of 0 bytes.
        if (got < kBlock)
            break;
    }
    // A last line without a line feed is still waiting here.
    if (!line.empty()) {
        std::string text = line;
        if (!look())
            return { number, Shown(text), fault };
    }
    return {};
}

UntakableFace FindUntakableFace(
    const std::string& sculptPath, const std::string& uvPath, int32_t positions)
{
    // Both files are held to the sculpt's position count, because the matching is given only the
    // sculpt's vertices.
    for (const std::string* path : { &sculptPath, &uvPath }) {
        PlainFaceSpot spot = FindFirstUntakableFace(*path, positions);
        if (spot.line != 0)
            return { *path, path == &sculptPath, std::move(spot) };
    }
    return {};
}

std::string DescribeUntakableFace(const UntakableFace& face, int32_t positions)
{
    if (face.path.empty())
        return {};
    return face.path + ":" + std::to_string(face.spot.line)
        + ": the plain mode takes faces of four v/vt corners, each naming one of the "
          "sculpt's "
        + std::to_string(positions) + " positions, not '" + face.spot.text
        + "'; --preserve reads any OBJ";
}
