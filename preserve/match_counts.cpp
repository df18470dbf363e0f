#include "preserve/match_counts.h"

#include "common/unused_faces.h"
#include "framework/chunk_pool.h"
#include "framework/thread_count.h"
#include "preserve/match.h"
#include "preserve/vertex_search.h"

#include <algorithm>

namespace {

// How the sculpt's vertices correspond to the UV file's.
bool CountVertices(VertexCorrespondence& vertices, const CPolyMesh& uv, const int32_t* spotOf,
    const CArray<int32_t>& nearSpots, const CStageMeter& meter)
{
    // Which spots more than one UV vertex stands on.
    CArray<uint8_t> sharedSpots;
    if (spotOf != nullptr) {
        sharedSpots.SetSize(uv.m_positions.GetCount());
        uint8_t* shared = sharedSpots.GetData();
        const bool marked = MeteredChunks(
            uv.m_positions.GetCount(), meter.Span(0.0, 0.5), [&](int32_t from, int32_t to) {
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
    return MeteredChunks(nearSpots.GetCount(), meter.Span(0.5, 1.0), [&](int32_t from, int32_t to) {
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
}

} // namespace

bool CountMatch(CPolyMatch& match, const CPolyMesh& uv, const int32_t* spotOf,
    const CArray<int32_t>& nearSpots, const CStageMeter& meter)
{
    const PolyFaceMatch* faces = match.m_faces.GetData();
    VertexCorrespondence vertices;
    int32_t matched = 0;
    int32_t ambiguous = 0;
    int32_t withoutTexture = 0;
    int32_t unused = 0;
    // Four passes that need nothing of each other, each on a core of its own where there
    // are cores: each writes only its own counts.
    bool whole[4] = { false, false, false, false };
    CChunkPool pool(std::min(4, ThreadCount()));
    pool.Run(4, [&](int pass) {
        const CStageMeter part = meter.Span(0.25 * pass, 0.25 * (pass + 1));
        switch (pass) {
        case 0:
            whole[0] = CountVertices(vertices, uv, spotOf, nearSpots, part);
            break;
        case 1:
            whole[1] = MeteredChunks(match.m_faces.GetCount(), part, [&](int32_t from, int32_t to) {
                for (int32_t f = from; f < to; ++f) {
                    matched += faces[f].pairing >= 0 ? 1 : 0;
                    ambiguous += faces[f].pairing == kPairingAmbiguous ? 1 : 0;
                }
            });
            break;
        case 2:
            whole[2] = MeteredChunks(uv.FaceCount(), part, [&](int32_t from, int32_t to) {
                for (int32_t f = from; f < to; ++f)
                    withoutTexture += uv.HasTexture(f) ? 0 : 1;
            });
            break;
        default:
            unused = CountUnusedFaces(
                match.m_faces.GetCount(),
                [faces](int32_t f) { return faces[f].pairing >= 0 ? faces[f].uvFace : -1; },
                uv.FaceCount(), [&](int32_t u) { return uv.HasTexture(u); });
            whole[3] = true;
            break;
        }
    });
    if (!whole[0] || !whole[1] || !whole[2] || !whole[3])
        return false;
    match.m_vertices = vertices;
    match.m_matched = matched;
    match.m_ambiguous = ambiguous;
    match.m_uvFacesWithoutTexture = withoutTexture;
    match.m_unusedUvFaces = unused;
    return true;
}
