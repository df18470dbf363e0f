// The whole keep-everything mode on a pair of files made from the input (the sculpt file
// before its first NUL byte, the UV file after it): read both, match, write the output
// into memory, and read it back. Whatever the bytes, nothing is read outside its buffer and
// nothing is undefined; when both files are read, the writer goes through (they did not
// change in between), and the output reads back as the sculpt's mesh with the UV file's
// texture coordinates, its matched faces' corners naming the ones the match gave them
// and the other faces' corners none.
#include "fuzz_input.h"
#include "same_elements.h"

#include "common/line_blocks.h"
#include "framework/file.h"
#include "preserve/face_matcher.h"
#include "preserve/reader.h"
#include "preserve/writer.h"
#include "support/read_support.h"
#include "topology/follow_mesh.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file held in memory that the programs' file class opens by its path, as it opens any.
class CMemoryFile {
public:
    explicit CMemoryFile(const char* name)
        : m_fd(::memfd_create(name, MFD_CLOEXEC))
    {
        if (m_fd < 0)
            FuzzFail("no file in memory to be had");
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~CMemoryFile() { ::close(m_fd); }
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    const std::string& Path() const { return m_path; }

    void Fill(const char* p, std::size_t size) const
    {
        if (::ftruncate(m_fd, 0) != 0
            || (size > 0 && ::pwrite(m_fd, p, size, 0) != static_cast<ssize_t>(size)))
            FuzzFail("a file in memory could not be filled");
    }

    std::string Bytes() const
    {
        struct stat info { };
        if (::fstat(m_fd, &info) != 0)
            FuzzFail("a file in memory could not be asked its size");
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        if (!bytes.empty()
            && ::pread(m_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            FuzzFail("a file in memory could not be read");
        return bytes;
    }

private:
    int m_fd;
    std::string m_path;
};

PolyRead ReadBytes(const std::string& bytes, CPolyMesh& mesh, PolyReadError& error)
{
    return ReadPolyObjStream(
        static_cast<uint32_t>(bytes.size()),
        [&](uint64_t offset, char* to, uint32_t count) {
            const auto at = static_cast<std::size_t>(offset);
            const std::size_t n = std::min<std::size_t>(count, bytes.size() - at);
            std::memcpy(to, bytes.data() + at, n);
            return static_cast<uint32_t>(n);
        },
        CLineBlocks::kDefaultBlockSize, mesh, {}, error);
}

void CheckOutput(const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match,
    const std::string& output)
{
    CPolyMesh out;
    PolyReadError error;
    if (ReadBytes(output, out, error) != PolyRead::kRead)
        FuzzFail("the output does not read back");
    if (!SameElements(out.m_positions, sculpt.m_positions)
        || out.m_normalCount != sculpt.m_normalCount)
        FuzzFail("the output's positions or normals are not the sculpt's");
    if (!SameElements(out.m_faceStarts, sculpt.m_faceStarts)
        || !SameElements(out.m_cornerVertices, sculpt.m_cornerVertices))
        FuzzFail("the output's faces are not the sculpt's");
    if (!SameElements(out.m_texCoords, uv.m_texCoords))
        FuzzFail("the output's texture coordinates are not the UV file's");
    for (int32_t face = 0; face < sculpt.FaceCount(); ++face) {
        for (int32_t corner = 0; corner < sculpt.CornerCount(face); ++corner) {
            if (out.m_cornerTex[sculpt.FirstCorner(face) + corner]
                != MatchedTex(match, sculpt, uv, face, corner))
                FuzzFail("a corner of the output names another texture coordinate");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const CMemoryFile sculptFile("sculpt.obj");
    static const CMemoryFile uvFile("uv.obj");
    static const CMemoryFile outFile("out.obj");
    const char* bytes = reinterpret_cast<const char*>(data);
    const auto* split = static_cast<const char*>(std::memchr(bytes, '\0', size));
    const std::size_t sculptSize
        = split != nullptr ? static_cast<std::size_t>(split - bytes) : size;
    sculptFile.Fill(bytes, sculptSize);
    const std::size_t uvStart = split != nullptr ? sculptSize + 1 : size;
    uvFile.Fill(bytes + uvStart, size - uvStart);

    // As the command line reads them: the sculpt without its texture coordinates.
    CPolyMesh sculpt;
    CPolyMesh uv;
    PolyReadError error;
    PolyReadOptions sculptOptions;
    sculptOptions.keepTexture = false;
    if (ReadPolyObjFile(sculptFile.Path(), sculpt, sculptOptions, error) != PolyRead::kRead
        || ReadPolyObjFile(uvFile.Path(), uv, {}, error) != PolyRead::kRead)
        return 0;
    // The default tolerance mostly, and sometimes none or a coarse one.
    static const double kTolerances[] = { kPreserveTolerance, 0.0, 0.5 };
    const double tolerance = kTolerances[size % 3];
    CPolyMatch match;
    MatchPolyFaces(sculpt, uv, tolerance, match);
    // Every other input follows the mesh as --topology does: the faces matched or found
    // ambiguous by position keep exactly that, and the UV file's positions come back as
    // they were.
    if (size / 3 % 2 == 1) {
        CArray<PolyFaceMatch> byPosition;
        byPosition.SetSizeForOverwrite(match.m_faces.GetCount());
        std::copy(match.m_faces.GetData(), match.m_faces.GetData() + match.m_faces.GetCount(),
            byPosition.GetData());
        CArray<ObjPoint> uvPositions;
        uvPositions.SetSizeForOverwrite(uv.m_positions.GetCount());
        std::copy(uv.m_positions.GetData(), uv.m_positions.GetData() + uv.m_positions.GetCount(),
            uvPositions.GetData());
        TopologyOutcome topology;
        FollowMesh(sculpt, uv, tolerance, match, topology);
        for (int32_t f = 0; f < match.m_faces.GetCount(); ++f) {
            const PolyFaceMatch before = byPosition[f];
            if (before.pairing != kPairingNone
                && (match.m_faces[f].uvFace != before.uvFace
                    || match.m_faces[f].pairing != before.pairing))
                FuzzFail("following the mesh changed a face the positions had settled");
        }
        if (uv.m_positions.GetCount() > 0
            && std::memcmp(uv.m_positions.GetData(), uvPositions.GetData(),
                   sizeof(ObjPoint) * static_cast<std::size_t>(uv.m_positions.GetCount()))
                != 0)
            FuzzFail("following the mesh left the UV file's positions moved");
    }

    CFile sculptIn;
    CFile out;
    if (!sculptIn.Open(sculptFile.Path(), CFile::modeRead)
        || !out.Open(outFile.Path(), CFile::modeCreate))
        FuzzFail("the files in memory could not be opened");
    try {
        WritePreservedObj(out, sculptIn, uvFile.Path(), sculpt, uv, match);
    } catch (const CFileException&) {
        FuzzFail("the writer refused files the reader took");
    }
    out.Close();
    CheckOutput(sculpt, uv, match, outFile.Bytes());
    return 0;
}
