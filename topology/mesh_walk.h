// The walk over the mesh: sculpt faces the position match left without a partner take
// theirs from the faces around them. From every matched face across each shared edge, the
// sculpt face on the other side takes the UV face on the other side of the corresponding UV
// edge, with the pairing that edge implies. It goes in rounds, as a breadth-first search
// from all matched faces at once: in each round, every open face next to a face matched
// before hears a proposal from each matched neighbour, and takes it when
//  - every matched neighbour proposes, and all propose the same UV face and pairing (a
//    neighbour whose UV edge leads nowhere, to a face of another corner count, to a face
//    without texture references, or across a tangled edge, proposes nothing valid),
//  - that UV face is taken by no matched face, nor proposed to another face this round,
//  - it agrees with every neighbour taking a face in the same round,
//  - each of its corners stands, in the other file, for the spot (vertices of one
//    position) that every matched face with that corner's spot says, one to one, also
//    among the faces taking one in the same round, and both spots have as many corners
//    on them in their files, or the UV spot fewer where more edges of the UV mesh's
//    border than of the sculpt's meet on it (so faces whose corners touch a place the two
//    files join otherwise, such as a quad split along its other diagonal, are not walked
//    into, while a face the UV file lacks leaves its neighbours walkable),
//  - and each of its edges has on its other side a face of as many corners as the UV
//    edge it stands for has on its other side, where both have one.
// A face that heard a valid proposal but did not take it takes none for good and is
// ambiguous: reached from two sides that disagree, it is never guessed. Sculpt edges that
// are tangled (see edge_table.h) are not crossed. Faces the position match paired or
// found ambiguous keep what they have.
//
// Once the rounds are over, every walked face is held to its edges, since a walk that took
// a wrong turn can go on consistently for a few faces where all around it is open. A walked
// face gives its partner back (and is ambiguous) where, across an edge both files cross,
// the sculpt face was left ambiguous (the walk's outcome does not bear it out there); then,
// until none is left, where fewer than two edges confirm it (the sculpt face and the UV face across
// are each other's), unless one does and every other edge is explained by the walk's outcome: the
// border of both meshes, or across from a face without UVs a UV face missing or without texture
// references (a hole of the UV file). (Across an edge where both faces are matched, they
// are each other's: the rounds above see to it.)
// A face left without a partner this way may leave a neighbour it confirmed short, and so
// on; confirmations only fall, so the faces kept do not depend on the order. Some right
// faces are given up with the wrong ones (one neighbour agrees, another edge is open in one
// file only): an ambiguous face costs the artist a moment, another face's UVs a wrong
// texture.
//
// A face that took its UVs from the faces the UV file split it into (split_faces.h) is a
// matched face here like any other: each of its edges stands for the edge of the piece
// that lies along it (an outer edge of the pieces), which gives the UV face across and the
// pairing; across from it, the UV face across a walked face's edge must be that piece; and
// each spot of its corners counts it once, not its pieces. The walk never walks into such a
// face: its neighbours' UV faces across are pieces of other corner counts.
//
// Linear in the corners of both meshes: every face is a candidate in one round only, and
// is given back at most once.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "preserve/match.h"
#include "preserve/mesh.h"

#include <cstdint>

// Where a face's partner came from.
enum class FaceSource : uint8_t { kNone, kPosition, kTransform, kMesh };

// Fills faces of `match` whose pairing is kPairingNone where the walk finds them and
// brings its counts (matched, ambiguous, unused UV faces) up to date. `sources` has one
// entry per sculpt face; the walk sets kMesh for every face it pairs and leaves the rest.
// `uv` must hold texture references. `meter` hears how far it has got, once the tables are
// built and once a round; false, with the match unusable, when it asked to stop.
bool WalkMesh(const CPolyMesh& sculpt, const CPolyMesh& uv, CPolyMatch& match,
    CArray<FaceSource>& sources, const CStageMeter& meter = {});

// The counts of `match` (matched, ambiguous, unused UV faces) from its faces.
void RecountPolyMatch(const CPolyMesh& uv, CPolyMatch& match);
