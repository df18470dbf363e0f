/*
 * Turns a finished match into one JSON object, filled in by the callback given to SaveJson. Totals
 * come straight from the match and the two meshes; only the two face lists are worked out here, by
 * testing the pairing of each face.
 */
#include "preserve/report.h"

#include "common/json_object.h"

bool SavePreserveReport(
    const std::string& path, const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match)
{
    const PolyFaceMatch* faces = match.m_faces.GetData();
    // Both list predicates index faces with f, so their bound is the length of this array, not the
    // sculpt's own face count.
    const int32_t faceCount = match.m_faces.GetCount();
    return SaveJson(path, [&](CJsonObject& json) {
        json.Text("mode", "preserve");
        json.Number("sculpt_faces", faceCount);
        json.Number("matched_faces", match.m_matched);
        // Zero counts as matched: only a negative pairing puts a face in this list.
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
