// Pieces with no anchor: a connected piece of the sculpt (see piece_tables.h) none of whose
// faces is paired, by position, under the transform or by the walk, takes the UV piece of
// the same connectivity that lies nearest, when that is clear:
//  - the correspondences looked at are those the connectivity allows (correspondence_walk.h)
//    between the whole sculpt piece and a whole UV piece none of whose faces is paired,
//  - each is measured by the mean distance of the corners it lays on each other (the UV
//    file's under `transform`, when one was found),
//  - the nearest is taken only when every other lies more than twice as far (half the mean
//    distance of the next), and when no other sculpt piece takes the same UV piece.
// Otherwise the piece's faces take no UVs and are ambiguous: a symmetric piece that moved
// far, or identical copies that lie as near to one UV copy as to another, are never
// guessed. A piece for which no UV piece of its connectivity is left keeps no partner and
// is not ambiguous (it is new, or the UV file joins or cuts it otherwise). Faces already
// ambiguous stay so, and a sculpt face laid on a UV face without texture references takes
// nothing. A piece is looked at only where its part of the sculpt (faces joined through
// shared vertices) holds no paired face: a piece touching an anchored one at a vertex
// alone is left as it is.
//
// The search is bounded, never blind. The seed of each sculpt piece is its face of the
// rarest key (piece_tables.h), tried against the faces of the same key of each candidate
// UV piece, every pairing of their corners; a UV piece is a candidate only with the same
// piece key, and candidates are visited nearest first by their corners' mean position
// (no correspondence onto a piece can be nearer than the distance of the two means, so
// the visit ends where that passes twice the nearest found). Each pairing is first walked
// over a few faces, and the pairings are then walked whole in order of how near those
// lay, each given up once it is more than twice as far as the nearest. Per sculpt piece of
// F faces at most 16 F + 65536 face steps are spent, and at most 64 candidate pieces
// looked at, 8 walked and 256 pairings tried; a piece that needs more is ambiguous. So the
// whole is linear in the faces of both files, besides one sort of the UV pieces.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "preserve/match.h"
#include "preserve/mesh.h"
#include "topology/mesh_walk.h"
#include "topology/piece_tables.h"
#include "topology/similarity_transform.h"

// Fills faces of `match` in pieces with no anchor as above and brings its counts up to
// date; sets kMesh in `sources` for every face it pairs. `transform` may be null. The
// tables of `pieces` are built here when some face has no partner. `meter` hears how far
// it has got; false, with the match unusable, when it asked to stop.
bool MatchUnanchoredPieces(const CPolyMesh& sculpt, const CPolyMesh& uv,
    const SimilarityTransform* transform, CMeshPieces& pieces, CPolyMatch& match,
    CArray<FaceSource>& sources, const CStageMeter& meter = {});
