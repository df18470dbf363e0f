#include "transfer/match_report.h"

#include "common/json_object.h"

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
