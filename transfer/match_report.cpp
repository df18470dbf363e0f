/*
 * Turns a finished partner list into a JSON report, working out the unused UV faces before the
 * save begins. The lambdas read the list through one raw pointer, so it must not be resized
 * meanwhile.
 */
#include "transfer/match_report.h"

#include "common/json_object.h"
#include "common/unused_faces.h"

bool SavePlainReport(const std::string& path, const CArray<int32_t>& partners, int32_t matchedFaces,
    int32_t uvFaceCount, float tolerance)
{
    const int32_t* partner = partners.GetData();
    const int32_t unused = CountUnusedFaces(
        partners.GetCount(), [partner](int32_t f) { return partner[f]; }, uvFaceCount,
        [](int32_t) { return true; });
    return SaveJson(path, [&](CJsonObject& json) {
        json.Text("mode", "plain");
        json.Number("sculpt_faces", partners.GetCount());
        json.Number("matched_faces", matchedFaces);
        // With partners 4, -1, 0 only index 1 passes this test.
        json.List(
            "unmatched_faces", partners.GetCount(), [&](int32_t f) { return partner[f] < 0; });
        json.Number("tolerance", tolerance);
        json.Text("distance", "euclidean");
        json.Number("uv_faces", uvFaceCount);
        json.Number("unused_uv_faces", unused);
    });
}
