// Candidates for the similarity transform from faces that sit alike among their
// neighbours in both files, for models whose principal axes do not decide it (a sphere or
// a cube has two or three equal spreads, and then any axes are principal). For each of the
// few keys (piece_tables.h) both files have that the fewest UV faces share, the first
// sculpt face of that key is laid on every UV face of it, each pairing of their corners,
// and each is walked over a patch of a few dozen faces by connectivity alone
// (correspondence_walk.h); the similarity that lays the patch's UV corners best on its
// sculpt corners is fitted, with a reflection and without, and the two fits of least
// error for the patch's size are the seed's candidates. Seeds of several keys lie in
// several places, so that the caller, which verifies every candidate against the whole
// model, also sees where a neighbourhood is its own turn or mirror image. At most 2048
// pairings are tried in all, so the cost is that of the keys of both files and one sort of
// them.
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"
#include "topology/piece_tables.h"
#include "topology/similarity_transform.h"

// Appends at most a few candidates to `candidates`; builds the tables of `pieces` when
// they are not yet.
void NeighbourhoodCandidates(const CPolyMesh& sculpt, const CPolyMesh& uv, CMeshPieces& pieces,
    CArray<SimilarityTransform>& candidates);

// The same from seeds among the sculpt faces on `sculptVertices` (the first corner of each
// on one of them), the keys the most UV faces share first (within the budget): candidates that lay
// that part of the sculpt, among which the caller looks for one that lays it otherwise than the
// transform it found there (identical copies, a part its own turn or mirror image).
void NeighbourhoodCandidatesAt(const CPolyMesh& sculpt, const CPolyMesh& uv, CMeshPieces& pieces,
    const CArray<int32_t>& sculptVertices, CArray<SimilarityTransform>& candidates);
