// The similarity transform (one uniform scale, a rotation with or without a reflection, a
// translation) that lays the UV file's model on the sculpt, found from the geometry: the
// centroids, the spreads and the principal axes of both models' vertices give candidates
// (every correspondence of the axes, each either way), and each candidate is held to how
// many UV vertices it lays within the tolerance of a sculpt vertex, on a sample spread over
// the file. Axes the model's shape leaves undecided (a sphere, a cube) give no candidate
// that holds, and then no transform is found.
#pragma once

#include "preserve/mesh.h"
#include "topology/similarity_transform.h"

// True with `found` set when a candidate lays at least a fair share of the sample on the
// sculpt (see similarity.cpp).
bool FindSimilarity(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, SimilarityTransform& found);
