#include "oracle/oracle.h"

#include "framework/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int32_t MinusOne(int32_t field)
{
    return static_cast<int32_t>(static_cast<uint32_t>(field) - 1u);
}

void ParseLineSscanf(CObjMesh& mesh, const char* line)
{
    if (std::strlen(line) < 3)
        return;
    if (line[0] == 'v' && line[1] == ' ') {
        ObjVec3 v {};
        static_cast<void>(std::sscanf(line, "%*s%f%f%f", &v.x, &v.y, &v.z));
        mesh.m_vertices.Add(v);
    } else if (line[0] == 'v' && line[1] == 't' && line[2] == ' ') {
        ObjVec3 t {};
        static_cast<void>(std::sscanf(line, "%*s%f%f%f", &t.x, &t.y, &t.z));
        mesh.m_texCoords.Add(t);
    } else if (line[0] == 'f' && line[1] == ' ') {
        ObjQuad q {};
        int32_t* f = q.fields;
        static_cast<void>(std::sscanf(line, "%*s%d/%d%d/%d%d/%d%d/%d", &f[0], &f[1], &f[2], &f[3],
            &f[4], &f[5], &f[6], &f[7]));
        for (int32_t& field : q.fields)
            field = MinusOne(field);
        mesh.m_faces.Add(q);
    }
}

// Room for the elements a file will append: the array's own growth adds at most 1024
// elements at a time, which turns a million appends into gigabytes of copying and would
// make this reader measure memmove instead of sscanf. Carriage returns inside a keyword
// can make the count a little off, which only costs a reallocation.
void ReserveForLines(CObjMesh& mesh, const char* at, const char* end)
{
    int32_t vertices = 0;
    int32_t texCoords = 0;
    int32_t faces = 0;
    while (at < end) {
        const std::size_t left = static_cast<std::size_t>(end - at);
        if (left >= 2 && at[0] == 'v' && at[1] == ' ')
            ++vertices;
        else if (left >= 3 && at[0] == 'v' && at[1] == 't' && at[2] == ' ')
            ++texCoords;
        else if (left >= 2 && at[0] == 'f' && at[1] == ' ')
            ++faces;
        const char* lineEnd = std::find(at, end, '\n');
        at = lineEnd + (lineEnd < end ? 1 : 0);
    }
    mesh.m_vertices.Reserve(vertices);
    mesh.m_texCoords.Reserve(texCoords);
    mesh.m_faces.Reserve(faces);
}

} // namespace

bool LoadObjFileSscanf(CObjMesh& mesh, const std::string& path)
{
    mesh.Clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    const uint64_t length = file.GetLength();
    if (length == 0 || length > 0xFFFFFFFFu)
        return false;
    std::vector<char> buffer(static_cast<std::size_t>(length));
    if (file.Read(buffer.data(), static_cast<uint32_t>(length)) != length)
        return false;
    file.Close();

    const char* at = buffer.data();
    const char* const end = at + buffer.size();
    if (buffer.size() >= 3 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0)
        at += 3;
    ReserveForLines(mesh, at, end);
    std::string line;
    while (at < end) {
        const char* lineEnd = std::find(at, end, '\n');
        line.assign(at, lineEnd);
        std::erase(line, '\r');
        ParseLineSscanf(mesh, line.c_str());
        at = lineEnd + (lineEnd < end ? 1 : 0);
    }
    return true;
}
