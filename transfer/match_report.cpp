#include "transfer/match_report.h"

#include "framework/save_file.h"
#include "transfer/block_writer.h"

#include <charconv>
#include <cstring>

namespace {

// One JSON object, a member per line; lists of numbers on one line each.
class CJsonObject {
public:
    explicit CJsonObject(CBlockWriter& out)
        : m_out(out)
    {
        Put("{");
    }

    void Member(const char* name, const char* text, bool quoted)
    {
        Put(m_members++ == 0 ? "\n  \"" : ",\n  \"");
        Put(name);
        Put(quoted ? "\": \"" : "\": ");
        Put(text);
        if (quoted)
            Put("\"");
    }
    void Text(const char* name, const char* text) { Member(name, text, true); }
    template <class T> void Number(const char* name, T value)
    {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        *result.ptr = '\0';
        Member(name, digits, false);
    }
    // The 1-based numbers of the items [0, count) for which take(i) is true.
    template <class Take> void List(const char* name, int32_t count, Take&& take)
    {
        Member(name, "[", false);
        bool first = true;
        char digits[16];
        for (int32_t i = 0; i < count; ++i) {
            if (!take(i))
                continue;
            if (!first)
                Put(", ");
            first = false;
            const auto result = std::to_chars(digits, digits + sizeof digits, i + 1);
            m_out.Append(digits, static_cast<std::size_t>(result.ptr - digits));
        }
        Put("]");
    }
    void Close() { Put("\n}\n"); }

private:
    void Put(const char* text) { m_out.Append(text, std::strlen(text)); }

    CBlockWriter& m_out;
    int m_members = 0;
};

template <class Fill> bool SaveJson(const std::string& path, Fill&& fill)
{
    return AfxSaveFile(path, [&](CFile& file) {
        CBlockWriter out(file);
        CJsonObject json(out);
        fill(json);
        json.Close();
        out.Drain();
    });
}

} // namespace

bool SavePlainReport(
    const std::string& path, const CArray<int32_t>& partners, int32_t uvFaceCount, float tolerance)
{
    CArray<uint8_t> used;
    used.SetSize(uvFaceCount);
    const int32_t* partner = partners.GetData();
    int32_t matched = 0;
    for (int32_t f = 0, n = partners.GetCount(); f < n; ++f) {
        if (partner[f] >= 0 && partner[f] < uvFaceCount) {
            ++matched;
            used.GetData()[partner[f]] = 1;
        }
    }
    int32_t unused = 0;
    for (int32_t f = 0; f < uvFaceCount; ++f)
        unused += used.GetData()[f] == 0 ? 1 : 0;
    return SaveJson(path, [&](CJsonObject& json) {
        json.Text("mode", "plain");
        json.Number("sculpt_faces", partners.GetCount());
        json.Number("matched_faces", matched);
        json.List(
            "unmatched_faces", partners.GetCount(), [&](int32_t f) { return partner[f] < 0; });
        json.Number("tolerance", tolerance);
        json.Text("distance", "euclidean");
        json.Number("uv_faces", uvFaceCount);
        json.Number("unused_uv_faces", unused);
    });
}

bool SavePreserveReport(
    const std::string& path, const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match)
{
    const PolyFaceMatch* faces = match.m_faces.GetData();
    const int32_t faceCount = match.m_faces.GetCount();
    return SaveJson(path, [&](CJsonObject& json) {
        json.Text("mode", "preserve");
        json.Number("sculpt_faces", faceCount);
        json.Number("matched_faces", match.m_matched);
        json.List("unmatched_faces", faceCount, [&](int32_t f) { return faces[f].pairing < 0; });
        json.List("ambiguous_faces", faceCount,
            [&](int32_t f) { return faces[f].pairing == kPairingAmbiguous; });
        json.Number("tolerance", match.m_tolerance);
        json.Text("distance", "per-coordinate");
        json.Number("uv_faces", uv.FaceCount());
        json.Number("uv_faces_without_texture", match.m_uvFacesWithoutTexture);
        json.Number("unused_uv_faces", match.m_unusedUvFaces);
        json.Number("sculpt_vertices", sculpt.m_positions.GetCount());
        json.Number("uv_vertices", uv.m_positions.GetCount());
        json.Number("vertices_with_one_uv_vertex", match.m_vertices.one);
        json.Number("vertices_with_one_uv_vertex_of_same_number", match.m_vertices.sameNumber);
        json.Number("vertices_with_several_uv_vertices", match.m_vertices.several);
        json.Number("vertices_without_uv_vertex", match.m_vertices.none);
    });
}
