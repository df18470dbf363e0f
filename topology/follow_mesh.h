// Following the mesh (--topology), once the position match is whole: faces it left without
// a partner are looked for under the similarity transform that lays the UV file's model on
// the sculpt (when few matched by position), then by the walk over shared edges (see
// mesh_walk.h). Faces the position match paired or found ambiguous keep exactly that.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "preserve/match.h"
#include "preserve/mesh.h"
#include "topology/mesh_walk.h"

#include <cstdint>

// p' = scale * rotation * p + translation, the rotation row by row; reflected when its
// determinant is -1.
struct SimilarityTransform {
    double scale = 1.0;
    double rotation[9] = { 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0 };
    double translation[3] = { 0.0, 0.0, 0.0 };
    bool reflected = false;

    // By value: the result may be written over the point it is made from.
    ObjPoint Apply(ObjPoint p) const
    {
        const double* r = rotation;
        return { scale * (r[0] * p.x + r[1] * p.y + r[2] * p.z) + translation[0],
            scale * (r[3] * p.x + r[4] * p.y + r[5] * p.z) + translation[1],
            scale * (r[6] * p.x + r[7] * p.y + r[8] * p.z) + translation[2] };
    }
};

struct TopologyOutcome {
    // Whether the mesh was followed at all.
    bool followed = false;
    // Where each sculpt face's partner came from; empty when the mesh was not followed.
    CArray<FaceSource> sources;
    // Whether faces were matched under a transform, and which.
    bool transformFound = false;
    SimilarityTransform transform;
    int32_t byPosition = 0;
    int32_t byTransform = 0;
    int32_t byMesh = 0;

    void Clear()
    {
        followed = false;
        sources.RemoveAll();
        transformFound = false;
        transform = {};
        byPosition = 0;
        byTransform = 0;
        byMesh = 0;
    }
};

// Fills in `match` (whole, from the position match with `tolerance`) and `outcome`, with
// the counts of `match` brought up to date. `uv` must hold texture references; its
// positions are moved while a transform is tried and put back bit for bit before it
// returns (nothing else may read them meanwhile). `meter` hears how far it has got, once per
// chunk of work; false, with the match unusable, when it asked to stop.
bool FollowMesh(const CPolyMesh& sculpt, CPolyMesh& uv, double tolerance, CPolyMatch& match,
    TopologyOutcome& outcome, const CStageMeter& meter = {});

// When the position match counts as few and a transform is looked for: under half the faces.
bool FewMatchedByPosition(int32_t matched, int32_t faces);
