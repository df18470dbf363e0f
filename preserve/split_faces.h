// Faces the UV package split: a UV file whose package triangulated (or otherwise cut up)
// faces has, where the sculpt has one face, several that together make it up. A sculpt
// face that the ordinary match left without a partner takes its UVs corner by corner from
// such pieces when
//  - it has at least four corners, each with exactly one spot within the tolerance, no two
//    corners on one spot;
//  - the pieces, one way round (forwards or backwards along the face's corners), are all
//    the UV faces with texture references and fewer corners whose every corner stands on
//    one of those spots and that run along none of the face's edges the other way (such a
//    face lies across that edge: a neighbour's, as where two faces share a run of edges);
//  - together they make up the face and nothing more: each of its edges is an edge of
//    exactly one piece, run that way round, every other edge of a piece (an inner edge) is
//    an edge of exactly one other piece, run the other way, and of no other UV face with
//    texture references, no piece has two corners on one spot, and their corners less two
//    add up to the face's less two (so they make a disk with no corner inside, cut by inner
//    edges that do not cross);
//  - they do so one way round only (a face written front and back, cut both ways, takes
//    none and is ambiguous);
//  - and every piece on a corner gives it the same UVs (equal references or equal
//    values); where two differ (a seam through the face), the face takes none and is
//    ambiguous.
// A corner takes the texture reference of the lowest-numbered piece on it; the face names
// its lowest-numbered piece. A piece may also be another sculpt face's partner. Faces the
// ordinary match paired or found ambiguous are never looked at, so every such face keeps
// exactly that match.
//
// Cost: a face is looked at only when the UV file's tables by vertex sets (face_table.h)
// hold a face on a run of its corners (every split has a piece on a run) or, for faces of
// more than 16 corners, at once; only then, once per match, are the UV faces indexed by
// spot (split_index.h, linear in the UV file's corners). A face then walks the faces around
// the spots of its corners but the one with the longest list and the longer one beside it
// (which still sees every piece and every inner edge), so a pole costs nothing: the work is
// bounded by the faces around the face's other corners. Pairs with no split faces pay a
// few table lookups per face left without a partner. Ranges with many open faces are
// shared with up to three more cores.
#pragma once

#include "framework/array.h"
#include "preserve/face_table.h"
#include "preserve/match.h"
#include "preserve/mesh.h"
#include "preserve/split_index.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct SplitScratch;

// What the ordinary match found and indexed, for the faces it left open.
struct SplitInputs {
    const CPolyMesh& sculpt;
    const CPolyMesh& uv;
    // Per sculpt vertex: its one spot, or kNearNone / kNearSeveral (vertex_search.h).
    const int32_t* near;
    // Per UV vertex its spot (negative for none), or null when each is its own.
    const int32_t* spotOf;
    // The UV faces by their vertices, and those with a corner on a later vertex of its
    // spot by spots (either may be empty).
    const CUvFaceTable& table;
    const CUvFaceTable& spotTable;
};

class CSplitFaces {
public:
    // `in` and `match` must outlive this; match.m_faces is sized to the sculpt's faces.
    CSplitFaces(const SplitInputs& in, CPolyMatch& match);

    // Faces [begin, end) whose pairing is kPairingNone, once the ordinary match has set
    // them: each may become kPairingSplit (its corners' references in match.m_splitTex) or
    // kPairingAmbiguous. Ranges that together cover every face once, from any threads.
    void MatchRange(int32_t begin, int32_t end);
    // Once every range has returned and the ordinary counts are in: counts the split faces
    // into match.m_matched and match.m_splitFaces, marks their pieces used and counts the
    // unused UV faces again where any face was split.
    void Count();

private:
    // Whether some UV face stands on a run of the face's corners (`spots`, in order).
    bool AnyPieceOnRun(const int32_t* spots, int32_t n) const;
    // MatchRange's work, on the caller's core.
    void MatchOpen(int32_t begin, int32_t end);
    // The spots' index and the references' storage, once.
    void Prepare();
    void MatchFace(int32_t face, SplitScratch& scratch);
    // Whether the faces on the face's corners that never run along its edges against
    // `way` (1 forwards, 2 backwards) make it up, run `way` round along all of them.
    static bool CoverOneWay(SplitScratch& scratch, int32_t n, uint8_t way);

    const SplitInputs m_in;
    CPolyMatch& m_match;
    std::once_flag m_prepared;
    // Set once Prepare has run: faces no longer look for a piece on a run first.
    std::atomic<bool> m_ready { false };
    CSplitIndex m_index;
};
