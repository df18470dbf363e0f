// The first face, in face order, that has a corner under each key of a small set: what face
// matching asks for a sculpt face whose corners each stand on one spot (their keys), once
// walking the candidates of its corners has gone on too long. All such questions are
// answered together in one pass over the faces, whatever the faces look like.
#pragma once

#include "mesh/obj_mesh.h"

#include <cstdint>

// Up to four distinct keys in increasing order, the unused places -1 at the end.
struct KeySet {
    int32_t keys[4];
};

// Sets first[s], for s < setCount, to the lowest j < faceCount such that every key of
// sets[s] is the key of some corner of faces[j], or to -1 when there is none. A corner on
// vertex v has the key keyOf[v], or v when keyOf is null; every vertex index of the faces
// must lie within keyOf. Each set holds at least one key. Time about 15 hash look-ups per
// face (stopping once every set has its face), memory a few words per set.
void FindFirstHoldingFaces(const ObjQuad* faces, int32_t faceCount, const int32_t* keyOf,
    const KeySet* sets, int32_t setCount, int32_t* first);
