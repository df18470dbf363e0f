// Straightforward reference implementations, written the obvious way and kept out of the
// product: the fast code is tested and benchmarked against them.
#pragma once

#include "mesh/obj_mesh.h"
#include "support/indexed_vector.h"

#include <string>

// The matching double loop, literally: every sculpt face against every UV-source face in
// order, through checked access, stopping at the first coinciding one.
int32_t MergeUVsLiteral(
    const CObjMesh& sculpt, const CObjMesh& uvSource, CObjMesh& merged, float tolerance);

// The reader, the C library way: the whole file into one buffer through CFile, split at
// line feeds with carriage returns dropped, and sscanf on every "v ", "vt " and "f " line,
// appending with CArray::Add after reserving from a count of those lines. Like the
// product it parses a last line without a line feed, skips a leading UTF-8 byte-order
// mark, reads long lines whole and fails on a short read; its numbers are the C
// library's, which may round differently.
bool LoadObjFileSscanf(CObjMesh& mesh, const std::string& path);

// The merged-mesh layout written with one snprintf per line through stdio. False when the
// file cannot be created or fully written. The C library's "%6.6f" may round differently
// from the product and writes infinities its own way.
bool SaveMergedObjSnprintf(const CObjMesh& merged, const std::string& path);

// The keep-everything mode's matching, literally: every sculpt face against every UV face
// in file order, every rotation in both directions, corner by corner. Fills uvFace and
// pairing (the lowest fitting one, or kPairingAmbiguous) of every face and the two counts.
class CPolyMesh;
class CPolyMatch;
void MatchPolyFacesBrute(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match);

// Faces the UV package split (preserve/split_faces.h), the plain way: after the match
// above, each face it left open is held to the rule by positions, every UV face's corners
// compared with the face's, and every edge counted in a map. Sets the split faces' pairings,
// match.m_splitTex, m_splitPieceUsed and m_splitFaces, and brings m_matched, m_ambiguous and
// m_unusedUvFaces up to date.
void MatchSplitFacesBrute(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match);

// The walk over the mesh (topology/mesh_walk.h), the plain way: shared edges found by
// looking at every edge of the mesh, rounds of a breadth-first search over whole lists of
// faces, and each pairing found by trying every one. Fills in `match` and sets
// byMesh[f] for every face the walk pairs.
void WalkMeshBrute(
    const CPolyMesh& sculpt, const CPolyMesh& uv, CPolyMatch& match, CIndexed<bool>& byMesh);

// Pieces with no anchor (topology/unanchored_pieces.h), the plain way: pieces found by
// following every edge through a map of all edges, those whose part (faces joined through
// shared vertices) holds no paired face looked at, the first face of each piece tried
// against every UV face of as many corners and every pairing, each walked over the whole
// piece with every rule checked on maps, and the nearest correspondence taken when every
// other lies more than twice as far and no other piece takes the same UV piece. No bounds
// on the work. Sets byPieces[f] for every face it pairs; `transform` may be null.
struct SimilarityTransform;
void MatchUnanchoredBrute(const CPolyMesh& sculpt, const CPolyMesh& uv,
    const SimilarityTransform* transform, CPolyMatch& match, CIndexed<bool>& byPieces);
