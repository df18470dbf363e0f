// Following the mesh (--topology), once the position match is whole: faces it left without
// a partner are looked for under the similarity transform that lays the UV file's model on
// the sculpt (when few matched by position; similarity.h, with the candidates of
// neighbourhood_anchors.h where the principal axes do not decide), then by the walk over
// shared edges (see mesh_walk.h), and last, for pieces none of whose faces was found so,
// by the nearest UV piece of the same connectivity (unanchored_pieces.h). Faces the
// position match paired or found ambiguous keep exactly that.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "preserve/match.h"
#include "preserve/mesh.h"
#include "topology/mesh_walk.h"
#include "topology/similarity_transform.h"

#include <cstdint>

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
