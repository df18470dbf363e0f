/*
 * Tallies a finished match in independent passes on a thread pool: sculpt vertices by how many UV
 * vertices lie near them, faces matched or ambiguous, UV faces unused, and UV faces lacking a
 * texture reference. CountMatch gathers the results in locals and copies them to the match only
 * once every pass has run to its end, so a stop leaves the match untouched. The vertex pass first
 * marks the spots several UV vertices share, then sorts each sculpt vertex by its near spot.
 */
#include "preserve/match_counts.h"

#include "common/unused_faces.h"
#include "framework/chunk_pool.h"
#include "framework/thread_count.h"
#include "preserve/match.h"
#include "preserve/vertex_search.h"

#include <algorithm>
#include <vector>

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
                    // An entry other than u itself means a further vertex on that spot: with
                    // spotOf = {0, 1, 0}, vertex 2 marks spot 0.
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
            // One near spot counts as one vertex only when nothing else stands on it. Without
            // spotOf the shared array is empty, so the null test has to come first.
            if (near[v] >= 0 && (spotOf == nullptr || shared[near[v]] == 0)) {
                ++vertices.one;
                vertices.sameNumber += near[v] == v ? 1 : 0;
            } else if (near[v] == kNearNone) {
                ++vertices.none;
            } else {
                // Takes both shared spots and negative values other than kNearNone.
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
    // Passes that need nothing of each other, side by side where there are cores, each
    // writing only its own counts: the vertices, the faces, the unused UV faces, and the UV
    // faces without texture references (the longest, in ranges of their own).
    const int threads = ThreadCount();
    // 8 threads give 5 ranges beside the three fixed passes; 2 threads still give 1 range, so 4
    // passes share 2 threads.
    const int ranges = std::max(1, threads - 3);
    const int32_t uvFaces = uv.FaceCount();
    std::vector<int32_t> rangeWithout(static_cast<std::size_t>(ranges), 0);
    // Not vector<bool>, which packs flags together: passes setting neighbouring flags at once
    // would race.
    std::vector<char> whole(static_cast<std::size_t>(3 + ranges), 0);
    CChunkPool pool(std::min(3 + ranges, threads));
    pool.Run(3 + ranges, [&](int pass) {
        auto& done = whole[static_cast<std::size_t>(pass)];
        switch (pass) {
        case 0:
            done = CountVertices(vertices, uv, spotOf, nearSpots, meter.Span(0.0, 0.25));
            break;
        case 1:
            done = MeteredChunks(
                match.m_faces.GetCount(), meter.Span(0.25, 0.5), [&](int32_t from, int32_t to) {
                    for (int32_t f = from; f < to; ++f) {
                        matched += faces[f].pairing >= 0 ? 1 : 0;
                        ambiguous += faces[f].pairing == kPairingAmbiguous ? 1 : 0;
                    }
                });
            break;
        case 2:
            // This count is given no meter, so a request to stop is noticed only at the Report
            // after it.
            unused = CountUnusedFaces(
                match.m_faces.GetCount(),
                [faces](int32_t f) { return faces[f].pairing >= 0 ? faces[f].uvFace : -1; },
                uvFaces, [&](int32_t u) { return uv.HasTexture(u); });
            done = meter.Report(0.75);
            break;
        default: {
            const int range = pass - 3;
            // Widened to 64 bits because the product can exceed int32_t. Ranges meet without gaps:
            // 10 faces in 3 ranges give [0, 3), [3, 6), [6, 10).
            const auto first = static_cast<int32_t>(int64_t { uvFaces } * range / ranges);
            const auto last = static_cast<int32_t>(int64_t { uvFaces } * (range + 1) / ranges);
            int32_t& without = rangeWithout[static_cast<std::size_t>(range)];
            done = MeteredChunks(last - first,
                meter.Span(0.75 + 0.25 * range / ranges, 0.75 + 0.25 * (range + 1) / ranges),
                [&](int32_t from, int32_t to) {
                    // Chunk bounds start from zero within the range, so first shifts them to face
                    // numbers.
                    for (int32_t f = first + from; f < first + to; ++f)
                        without += uv.HasTexture(f) ? 0 : 1;
                });
            break;
        }
        }
    });
    if (std::find(whole.begin(), whole.end(), 0) != whole.end())
        return false;
    for (const int32_t without : rangeWithout)
        withoutTexture += without;
    match.m_vertices = vertices;
    match.m_matched = matched;
    match.m_ambiguous = ambiguous;
    match.m_uvFacesWithoutTexture = withoutTexture;
    match.m_unusedUvFaces = unused;
    return true;
}
