#include "preserve/match_counts.h"

#include "common/unused_faces.h"
#include "preserve/match.h"
#include "preserve/vertex_search.h"

bool CountMatch(CPolyMatch& match, const CPolyMesh& uv, const int32_t* spotOf,
    const CArray<int32_t>& nearSpots, const CStageMeter& meter)
{
    // Which spots more than one UV vertex stands on.
    CArray<uint8_t> sharedSpots;
    if (spotOf != nullptr) {
        sharedSpots.SetSize(uv.m_positions.GetCount());
        uint8_t* shared = sharedSpots.GetData();
        const bool marked = MeteredChunks(
            uv.m_positions.GetCount(), meter.Span(0.0, 0.25), [&](int32_t from, int32_t to) {
                for (int32_t u = from; u < to; ++u) {
                    if (spotOf[u] >= 0 && spotOf[u] != u)
                        shared[spotOf[u]] = 1;
                }
            });
        if (!marked)
            return false;
    }
    const uint8_t* shared = sharedSpots.GetData();
    const int32_t* near = nearSpots.GetData();
    VertexCorrespondence& vertices = match.m_vertices;
    const bool counted
        = MeteredChunks(nearSpots.GetCount(), meter.Span(0.25, 0.5), [&](int32_t from, int32_t to) {
              for (int32_t v = from; v < to; ++v) {
                  if (near[v] >= 0 && (spotOf == nullptr || shared[near[v]] == 0)) {
                      ++vertices.one;
                      vertices.sameNumber += near[v] == v ? 1 : 0;
                  } else if (near[v] == kNearNone) {
                      ++vertices.none;
                  } else {
                      ++vertices.several;
                  }
              }
          });
    if (!counted)
        return false;
    sharedSpots.RemoveAll();
    const PolyFaceMatch* faces = match.m_faces.GetData();
    const bool tallied = MeteredChunks(
        match.m_faces.GetCount(), meter.Span(0.5, 0.75), [&](int32_t from, int32_t to) {
            for (int32_t f = from; f < to; ++f) {
                match.m_matched += faces[f].pairing >= 0 ? 1 : 0;
                match.m_ambiguous += faces[f].pairing == kPairingAmbiguous ? 1 : 0;
            }
        });
    if (!tallied)
        return false;
    if (!MeteredChunks(uv.FaceCount(), meter.Span(0.75, 1.0), [&](int32_t from, int32_t to) {
            for (int32_t f = from; f < to; ++f)
                match.m_uvFacesWithoutTexture += uv.HasTexture(f) ? 0 : 1;
        }))
        return false;
    match.m_unusedUvFaces = CountUnusedFaces(
        match.m_faces.GetCount(),
        [faces](int32_t f) { return faces[f].pairing >= 0 ? faces[f].uvFace : -1; }, uv.FaceCount(),
        [&](int32_t u) { return uv.HasTexture(u); });
    return true;
}
