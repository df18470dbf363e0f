// Candidates for the similarity transform from faces that sit alike among their
// neighbours in both files, for models whose principal axes do not decide it (a sphere or
// a cube has two or three equal spreads, and then any axes are principal). The sculpt face
// whose key (piece_tables.h) is rarest among the keys both files have is laid on every UV
// face of that key, each pairing of their corners, and each is walked over a patch of a
// few dozen faces by connectivity alone (correspondence_walk.h); the similarity that lays
// the patch's UV corners best on its sculpt corners is fitted, with a reflection and
// without. The fits that leave the least error for the patch's size are the candidates;
// which, if any, holds is for the caller to verify against the whole model. At most 512
// pairings are tried (a key of more faces is passed over for the next rarest), so the cost
// is that of the keys of both files and one sort of them.
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"
#include "topology/piece_tables.h"
#include "topology/similarity_transform.h"

// Appends at most a few candidates to `candidates`; builds the tables of `pieces` when
// they are not yet.
void NeighbourhoodCandidates(const CPolyMesh& sculpt, const CPolyMesh& uv, CMeshPieces& pieces,
    CArray<SimilarityTransform>& candidates);
