/*
 * Writes a merged mesh as text: a header line, two count lines, then vertices, texture coordinates
 * and faces, with the numbered lines formatted by snprintf into one buffer and passed to LineFile.
 * LineFile remembers a failed write while saving goes on. Close reports it at the end together
 * with the result of fclose, so the caller gets one bool for the whole file.
 */
#include "oracle/oracle.h"

#include "common/contact_address.h"

#include <cstdio>

namespace {

int32_t PlusOne(int32_t index)
{
    // Adding as unsigned keeps the largest int32_t from overflowing, which would be undefined for
    // signed values; -1 becomes 0.
    return static_cast<int32_t>(static_cast<uint32_t>(index) + 1u);
}

class LineFile {
public:
    explicit LineFile(const std::string& path)
        : m_file(std::fopen(path.c_str(), "wb"))
    {
    }
    ~LineFile()
    {
        // Close sets m_file to null, so the handle is not closed a second time here.
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    // A copy would hold the same handle, and both destructors would close it.
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }

    // `length` is snprintf's result: anything outside the buffer is a failure, never a
    // read past its end.
    void Put(const char* text, int length)
    {
        // snprintf returns the length it wanted, not what fitted. The terminator needs a byte, so
        // 511 is the longest line accepted and 512 already means a cut one.
        if (length < 0 || length >= kLineSize) {
            m_ok = false;
            return;
        }
        const std::size_t count = static_cast<std::size_t>(length);
        if (std::fwrite(text, 1, count, m_file) != count)
            m_ok = false;
    }

    void PutRaw(const char* text, std::size_t count)
    {
        if (std::fwrite(text, 1, count, m_file) != count)
            m_ok = false;
    }

    bool Close()
    {
        // Buffered bytes may reach the disk only in fclose, so its result counts too. It runs
        // before m_ok is looked at, so the handle is released even after a failed write.
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return closed && m_ok;
    }

    static constexpr int kLineSize = 512;

private:
    std::FILE* m_file;
    bool m_ok = true;
};

} // namespace

bool SaveMergedObjSnprintf(const CObjMesh& merged, const std::string& path)
{
    LineFile file(path);
    if (!file.IsOpen())
        return false;
    char line[LineFile::kLineSize];

    // The address goes out as it is: it is data, not a format.
    file.PutRaw("g Karvel ", 9);
    file.PutRaw(kContactAddress, std::char_traits<char>::length(kContactAddress));
    file.PutRaw("\n", 1);
    file.Put(
        line, std::snprintf(line, sizeof line, "#Vertex Count %d\n", merged.m_vertices.GetCount()));
    file.Put(line, std::snprintf(line, sizeof line, "#Face Count %d\n", merged.m_faces.GetCount()));
    for (int32_t i = 0; i < merged.m_vertices.GetCount(); ++i) {
        const ObjVec3& v = merged.m_vertices[i];
        file.Put(line,
            std::snprintf(line, sizeof line, "v %6.6f %6.6f %6.6f\n", static_cast<double>(v.x),
                static_cast<double>(v.y), static_cast<double>(v.z)));
    }
    for (int32_t i = 0; i < merged.m_texCoords.GetCount(); ++i) {
        const ObjVec3& t = merged.m_texCoords[i];
        file.Put(line,
            std::snprintf(line, sizeof line, "vt %6.6f %6.6f\n", static_cast<double>(t.x),
                static_cast<double>(t.y)));
    }
    for (int32_t i = 0; i < merged.m_faces.GetCount(); ++i) {
        // Fields alternate position and texture index, stored from zero and written from one: 0
        // and 4 come out as "1/5".
        const int32_t* f = merged.m_faces[i].fields;
        file.Put(line,
            std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", PlusOne(f[0]),
                PlusOne(f[1]), PlusOne(f[2]), PlusOne(f[3]), PlusOne(f[4]), PlusOne(f[5]),
                PlusOne(f[6]), PlusOne(f[7])));
    }
    // The file ends with an empty line and a zero byte, which needs an explicit count because
    // string functions would stop before it.
    file.PutRaw("\n\0", 2);
    return file.Close();
}
