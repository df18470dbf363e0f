#include "topology/follow_mesh.h"

#include "framework/side_task.h"
#include "preserve/face_matcher.h"
#include "topology/neighbourhood_anchors.h"
#include "topology/piece_tables.h"
#include "topology/similarity.h"
#include "topology/unanchored_pieces.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

namespace {

// Faces the position match left open take what they have under `transform` (paired or
// ambiguous); returns how many it paired, or -1 when the meter asked to stop.
int32_t MatchUnderTransform(const CPolyMesh& sculpt, CPolyMesh& uv, double tolerance,
    const SimilarityTransform& transform, CPolyMatch& match, FaceSource* sources,
    const CStageMeter& meter)
{
    const int32_t vertices = uv.m_positions.GetCount();
    CArray<ObjPoint> kept;
    kept.SetSizeForOverwrite(vertices);
    ObjPoint* points = uv.m_positions.GetData();
    if (vertices > 0)
        std::memcpy(kept.GetData(), points, sizeof(ObjPoint) * static_cast<std::size_t>(vertices));
    for (int32_t v = 0; v < vertices; ++v)
        points[v] = transform.Apply(points[v]);
    CPolyMatch moved;
    bool stopped = false;
    try {
        // As the conversion matches by position: the UV file's indexes and the search, then
        // half the faces on each of two cores.
        const std::unique_ptr<CPolyFaceMatching> steps
            = CPolyFaceMatching::Prepare(sculpt, uv, tolerance, moved, meter);
        stopped = steps == nullptr;
        const int32_t half = sculpt.FaceCount() / 2;
        if (!stopped) {
            bool secondDone = false;
            CSideTask second([&] { secondDone = steps->MatchFaces(half, sculpt.FaceCount()); });
            const bool firstDone = steps->MatchFaces(0, half);
            second.Join();
            second.Rethrow();
            stopped = !firstDone || !secondDone || !steps->Finish();
        }
    } catch (...) {
        std::memcpy(points, kept.GetData(), sizeof(ObjPoint) * static_cast<std::size_t>(vertices));
        throw;
    }
    if (vertices > 0)
        std::memcpy(points, kept.GetData(), sizeof(ObjPoint) * static_cast<std::size_t>(vertices));
    if (stopped)
        return -1;
    PolyFaceMatch* faces = match.m_faces.GetData();
    const PolyFaceMatch* under = moved.m_faces.GetData();
    // Held to the faces it pairs: a transform that pairs fewer than a quarter of the faces
    // left open has laid a small piece, or a few corners by chance (a lattice), and the
    // piece it laid may be one of identical copies laid on another's place; pieces that
    // moved on their own are for the search of unanchored pieces, which tells copies apart
    // or leaves them alone. (A model turned and then sculpted further on one side is
    // paired under it on the other.)
    int32_t open = 0;
    int32_t pairs = 0;
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
        open += faces[f].pairing == kPairingNone ? 1 : 0;
        pairs += faces[f].pairing == kPairingNone && under[f].pairing >= 0 ? 1 : 0;
    }
    if (static_cast<int64_t>(pairs) * 4 < open)
        return 0;
    int32_t paired = 0;
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
        if (faces[f].pairing != kPairingNone || under[f].pairing == kPairingNone)
            continue;
        faces[f] = under[f];
        if (under[f].pairing == kPairingSplit) {
            // Its references and pieces come along; the storage is sized as the matcher
            // sizes it, once.
            const int32_t corners = sculpt.m_cornerVertices.GetCount();
            if (match.m_splitTex.IsEmpty()) {
                match.m_splitTex.SetSize(corners);
                match.m_splitPieces.SetSizeForOverwrite(corners);
                std::fill_n(match.m_splitPieces.GetData(), corners, -1);
                match.m_splitEdge.SetSize(corners);
                match.m_splitOn.SetSize(corners);
            }
            const int32_t first = sculpt.FirstCorner(f);
            const int32_t n = sculpt.CornerCount(f);
            std::copy_n(moved.m_splitTex.GetData() + first, n, match.m_splitTex.GetData() + first);
            std::copy_n(
                moved.m_splitPieces.GetData() + first, n, match.m_splitPieces.GetData() + first);
            std::copy_n(
                moved.m_splitEdge.GetData() + first, n, match.m_splitEdge.GetData() + first);
            std::copy_n(moved.m_splitOn.GetData() + first, n, match.m_splitOn.GetData() + first);
        }
        if (TakesUvs(under[f])) {
            sources[f] = FaceSource::kTransform;
            ++paired;
        }
    }
    MarkSplitPieces(match, sculpt, uv.FaceCount());
    return paired;
}

} // namespace

bool FewMatchedByPosition(int32_t matched, int32_t faces)
{
    return static_cast<int64_t>(matched) * 2 < faces;
}

bool FollowMesh(const CPolyMesh& sculpt, CPolyMesh& uv, double tolerance, CPolyMatch& match,
    TopologyOutcome& outcome, const CStageMeter& meter)
{
    const int32_t faces = sculpt.FaceCount();
    assert(match.m_faces.GetCount() == faces);
    outcome.Clear();
    outcome.followed = true;
    outcome.sources.SetSize(faces);
    FaceSource* sources = outcome.sources.GetData();
    const PolyFaceMatch* matched = match.m_faces.GetData();
    for (int32_t f = 0; f < faces; ++f)
        sources[f] = TakesUvs(matched[f]) ? FaceSource::kPosition : FaceSource::kNone;
    // The transform's search and the match under it take the first half of the meter.
    double walkFrom = 0.0;
    // Both files' pieces, built only when a step below needs them.
    CMeshPieces pieces(sculpt, uv);
    if (FewMatchedByPosition(match.m_matched, faces)) {
        walkFrom = 0.5;
        SimilarityTransform transform;
        SimilarityCandidates anchors;
        anchors.more = [&](CArray<SimilarityTransform>& more) {
            NeighbourhoodCandidates(sculpt, uv, pieces, more);
        };
        anchors.near = [&](const CArray<int32_t>& vertices, CArray<SimilarityTransform>& near) {
            NeighbourhoodCandidatesAt(sculpt, uv, pieces, vertices, near);
        };
        if (FindSimilarity(sculpt, uv, tolerance, transform, anchors)) {
            if (!meter.Report(0.1))
                return false;
            const int32_t paired = MatchUnderTransform(
                sculpt, uv, tolerance, transform, match, sources, meter.Span(0.1, 0.5));
            if (paired < 0)
                return false;
            if (paired > 0) {
                outcome.transformFound = true;
                outcome.transform = transform;
            }
        }
        if (!meter.Report(0.5))
            return false;
    }
    constexpr double kPiecesFrom = 0.9;
    if (!WalkMesh(sculpt, uv, match, outcome.sources, meter.Span(walkFrom, kPiecesFrom)))
        return false;
    if (!MatchUnanchoredPieces(sculpt, uv, outcome.transformFound ? &outcome.transform : nullptr,
            pieces, match, outcome.sources, meter.Span(kPiecesFrom, 1.0)))
        return false;
    for (int32_t f = 0; f < faces; ++f) {
        outcome.byPosition += sources[f] == FaceSource::kPosition ? 1 : 0;
        outcome.byTransform += sources[f] == FaceSource::kTransform ? 1 : 0;
        outcome.byMesh += sources[f] == FaceSource::kMesh ? 1 : 0;
    }
    return true;
}
