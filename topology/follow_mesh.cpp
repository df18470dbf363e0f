#include "topology/follow_mesh.h"

#include "framework/side_task.h"
#include "topology/similarity.h"

#include <cassert>
#include <cstring>

namespace {

// Faces the position match left open take what they have under `transform` (paired or
// ambiguous); returns how many it paired.
int32_t MatchUnderTransform(const CPolyMesh& sculpt, CPolyMesh& uv, double tolerance,
    const SimilarityTransform& transform, CPolyMatch& match, FaceSource* sources)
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
    try {
        // On two cores, as the conversion matches by position: the UV file's two indexes one
        // on each, then half the faces on each.
        CPolyMatchSteps steps(sculpt, uv, tolerance, moved);
        {
            CSideTask grid([&] { steps.PrepareGrid(); });
            steps.PrepareTable();
            grid.Join();
            grid.Rethrow();
        }
        steps.Prepare();
        const int32_t half = sculpt.FaceCount() / 2;
        {
            CSideTask second([&] { steps.MatchFaces(half, sculpt.FaceCount()); });
            steps.MatchFaces(0, half);
            second.Join();
            second.Rethrow();
        }
        steps.Finish();
    } catch (...) {
        std::memcpy(points, kept.GetData(), sizeof(ObjPoint) * static_cast<std::size_t>(vertices));
        throw;
    }
    if (vertices > 0)
        std::memcpy(points, kept.GetData(), sizeof(ObjPoint) * static_cast<std::size_t>(vertices));
    PolyFaceMatch* faces = match.m_faces.GetData();
    const PolyFaceMatch* under = moved.m_faces.GetData();
    int32_t paired = 0;
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
        if (faces[f].pairing != kPairingNone || under[f].pairing == kPairingNone)
            continue;
        faces[f] = under[f];
        if (under[f].pairing >= 0) {
            sources[f] = FaceSource::kTransform;
            ++paired;
        }
    }
    return paired;
}

} // namespace

bool FewMatchedByPosition(int32_t matched, int32_t faces)
{
    return static_cast<int64_t>(matched) * 2 < faces;
}

void FollowMesh(const CPolyMesh& sculpt, CPolyMesh& uv, double tolerance, CPolyMatch& match,
    TopologyOutcome& outcome)
{
    const int32_t faces = sculpt.FaceCount();
    assert(match.m_faces.GetCount() == faces);
    outcome.Clear();
    outcome.sources.SetSize(faces);
    FaceSource* sources = outcome.sources.GetData();
    const PolyFaceMatch* matched = match.m_faces.GetData();
    for (int32_t f = 0; f < faces; ++f)
        sources[f] = matched[f].pairing >= 0 ? FaceSource::kPosition : FaceSource::kNone;
    SimilarityTransform transform;
    if (FewMatchedByPosition(match.m_matched, faces)
        && FindSimilarity(sculpt, uv, tolerance, transform)
        && MatchUnderTransform(sculpt, uv, tolerance, transform, match, sources) > 0) {
        outcome.transformFound = true;
        outcome.transform = transform;
    }
    WalkMesh(sculpt, uv, match, outcome.sources);
    for (int32_t f = 0; f < faces; ++f) {
        outcome.byPosition += sources[f] == FaceSource::kPosition ? 1 : 0;
        outcome.byTransform += sources[f] == FaceSource::kTransform ? 1 : 0;
        outcome.byMesh += sources[f] == FaceSource::kMesh ? 1 : 0;
    }
}
