// The similarity transform (one uniform scale, a rotation with or without a reflection, a
// translation) that lays the UV file's model on the sculpt, found from the geometry: the
// centroids, the spreads and the principal axes of both models' vertices give candidates
// (every correspondence of the axes, each either way), and each candidate is held to how
// many UV vertices it lays within the tolerance of a sculpt vertex, on a sample spread over
// the file. Axes the model's shape leaves undecided (a sphere, a cube) give no candidate
// that holds; then, when none has come to lay nearly all the sample, candidates found
// otherwise are asked for (neighbourhood_anchors.h), which are brought closer and held to
// the sample the same way. A transform is found only when no other candidate that lays
// the sample otherwise comes near it: a model that is its own mirror image or turn would be
// guessed.
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"
#include "topology/similarity_transform.h"

#include <functional>

// Candidates found otherwise than from the principal axes; either may be empty.
struct SimilarityCandidates {
    // Appends candidates; asked when no principal candidate lays nearly all the sample.
    std::function<void(CArray<SimilarityTransform>&)> more;
    // Appends candidates that lay the part of the sculpt at these vertices; asked when the
    // best lays only part of the sample, whose choice they may show to be a guess.
    std::function<void(const CArray<int32_t>&, CArray<SimilarityTransform>&)> near;
};

// True with `found` set when a candidate lays at least a fair share of the sample on the
// sculpt and no other comes near it (see similarity.cpp).
bool FindSimilarity(const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance,
    SimilarityTransform& found, const SimilarityCandidates& others = {});

// The similarity that lays points `from` on points `to` (pairs in the same order) best in
// the least-squares sense, keeping the handedness `reflected`. False when the points span
// no plane.
bool FitSimilarity(const CArray<ObjPoint>& from, const CArray<ObjPoint>& to, bool reflected,
    SimilarityTransform& t);
