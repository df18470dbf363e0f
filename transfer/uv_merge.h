// Face matching and UV transfer: the merged mesh is the sculpt mesh's positions and faces
// carrying the UV-source mesh's texture coordinates, corner by corner.
//
// The result is defined by a plain double loop (for each sculpt face, the first UV-source
// face whose corners all lie within the tolerance of the sculpt face's corners), including
// where that loop raises CInvalidArgException on an out-of-range vertex index. MergeUVs
// finds the same result, failure for failure, through a grid over positions.
#pragma once

#include "common/match_progress.h"
#include "common/progress_relay.h"
#include "framework/chunk_pool.h"
#include "mesh/obj_mesh.h"

#include <bit>
#include <cstdint>

// The float nearest to 1e-6. Two positions coincide when their distance is strictly less.
inline constexpr float kFaceMatchTolerance = std::bit_cast<float>(0x358637BDu);

// Fills the empty `merged` mesh: sculpt faces, sculpt positions, UV-source texture
// coordinates (in that order), then copies texture indices from the first coinciding
// UV-source face of every sculpt face. Returns how many sculpt faces found one.
int32_t MergeUVs(
    const CObjMesh& sculpt, const CObjMesh& uvSource, CObjMesh& merged, float tolerance);

// MergeUVs's matching alone, through `positions`: `partner` gets one entry per sculpt
// face, the index of the UV-source face it takes its texture indices from, or -1. Raises
// where MergeUVs raises, with the faces before the raising one already settled. With
// `pool` (may be null: the calling thread alone), the index build and the search run on
// its threads, with the same outcome. `meter` hears how far the matching has got (the
// index is the first half of the way), once per chunk, and 1 at the end; when it asks to
// stop, MatchFaces returns -1 with only some partners settled. With `progress`, tells
// how many leading faces have their partners for good as chunks of the search end (from
// any of the pool's threads; not necessarily up to the last face: once it returns, all
// are).
int32_t MatchFaces(const CArray<ObjVec3>& positions, const CArray<ObjQuad>& sculptFaces,
    const CArray<ObjQuad>& uvFaces, CArray<int32_t>& partner, float tolerance,
    CChunkPool* pool = nullptr, const CStageMeter& meter = {}, CMatchProgress* progress = nullptr);

// True when every corner of `a` lies within the tolerance of some corner of `b`
// (VertexDistance strictly below it). Vertex indices of both are looked up, checked, in
// `positions`.
bool FacesCoincide(
    const ObjQuad& a, const ObjQuad& b, const CArray<ObjVec3>& positions, float tolerance);

// For each corner of `a`, copies the texture index of the first corner of `b` with the
// same vertex index into the same corner of `out`.
void CopyCornerUVs(ObjQuad& out, const ObjQuad& a, const ObjQuad& b);
