/*
 * Turns a finished match into a JSON report through SaveJson, whose callback borrows the arguments
 * by reference and changes none of them. Lists of faces are given as a count and a test on the
 * face index, while totals are taken from the match as they stand. CSplitFaces::Count adds split
 * faces to those totals, so it has to run before the report. What following the mesh found comes
 * last, its transform formatted as JSON text beforehand.
 */
#include "preserve/report.h"

#include "common/json_object.h"

#include <charconv>
#include <string>

namespace {

// The transform as one JSON object on one line, or null.
std::string TransformJson(const TopologyOutcome& topology)
{
    if (!topology.transformFound)
        return "null";
    const SimilarityTransform& t = topology.transform;
    std::string text;
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // whatever the locale. That takes at most 24 characters, so the buffer suffices; no terminator
    // is written, hence the explicit length.
    const auto number = [&](double value) {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, static_cast<std::size_t>(result.ptr - digits));
    };
    const auto numbers = [&](const double* values, int32_t count) {
        text += "[";
        for (int32_t i = 0; i < count; ++i) {
            // The separator goes before every value but the first: three values give "[a, b, c]".
            if (i > 0)
                text += ", ";
            number(values[i]);
        }
        text += "]";
    };
    text += "{\"scale\": ";
    number(t.scale);
    text += ", \"rotation\": ";
    numbers(t.rotation, 9);
    text += ", \"translation\": ";
    numbers(t.translation, 3);
    text += t.reflected ? ", \"reflected\": true}" : ", \"reflected\": false}";
    return text;
}

} // namespace

bool SavePreserveReport(const std::string& path, const CPolyMesh& sculpt, const CPolyMesh& uv,
    const CPolyMatch& match, const TopologyOutcome* topology)
{
    const PolyFaceMatch* faces = match.m_faces.GetData();
    const int32_t faceCount = match.m_faces.GetCount();
    return SaveJson(path, [&](CJsonObject& json) {
        json.Text("mode", "preserve");
        json.Number("sculpt_faces", faceCount);
        json.Number("matched_faces", match.m_matched);
        json.List("unmatched_faces", faceCount, [&](int32_t f) { return !TakesUvs(faces[f]); });
        json.List("ambiguous_faces", faceCount,
            [&](int32_t f) { return faces[f].pairing == kPairingAmbiguous; });
        // Only where the UV file split faces, so that every other report stays as it was.
        if (match.m_splitFaces > 0)
            json.List("matched_by_split", faceCount,
                [&](int32_t f) { return faces[f].pairing == kPairingSplit; });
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
        // A null topology leaves both members out, whereas one without a transform still writes
        // "transform" as null, which keeps the two cases apart.
        if (topology != nullptr) {
            const FaceSource* sources = topology->sources.GetData();
            // Bounded by the sources' own count, not faceCount, so the test stays inside that
            // array.
            json.List("matched_by_topology", topology->sources.GetCount(),
                [&](int32_t f) { return sources[f] == FaceSource::kMesh; });
            json.Member("transform", TransformJson(*topology).c_str(), false);
        }
    });
}
