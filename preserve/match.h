// Matching for the keep-everything mode: for every sculpt face, the first UV face (in file
// order) with the same number of corners that lies on it, each corner within the
// tolerance of the sculpt corner it pairs with, after a rotation of the corner order or a
// reversal. Positions are each file's own, so the UV file may number its vertices its own
// way. UV faces without a texture reference on every corner give no UVs and are never
// partners.
//
// Nothing is guessed: when the winning UV face can be laid on the sculpt face in more than
// one way and two of those ways give some corner different UVs (two corners on one spot),
// the face takes no UVs and is counted as ambiguous.
//
// Faces of any number of corners from 3 up are matched. UV vertices with equal coordinates
// count as one spot, so loose vertices piled on the origin, a seam's copies or a mesh
// collapsed onto one point cost no more than one vertex each. The cost is linear in the
// corners of both files where every sculpt vertex has at most one spot within the
// tolerance. A face with a corner near several distinct spots walks the UV faces around
// the spot of another corner (or, when every corner has several, around the grid buckets
// of its first corner), checking each against its own corners: it costs as many checks as
// there are faces there that come first in the file and do not fit, and tries its
// rotations one by one, so a long face on few such spots costs the square of its corners.
//
// What a match is, here; how it is found, in face_matcher.h and the pieces it names.
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"

#include <cassert>
#include <cstdint>

// Each coordinate may differ by this much: twice what printing with four decimals loses
// (5e-5), so such files still match on models from a tenth of a unit to thousands of
// units across, while points of a dense sculpt stay far apart.
inline constexpr double kPreserveTolerance = 1e-4;

inline constexpr int32_t kPairingNone = -1;
inline constexpr int32_t kPairingAmbiguous = -2;
// The face takes its UVs corner by corner from the UV faces its package split it into (see
// split_faces.h): CPolyMatch::m_splitTex holds them. Negative, so that code which knows
// only whole UV faces passes such a face over as one without a partner.
inline constexpr int32_t kPairingSplit = -3;

struct PolyFaceMatch {
    // The winning UV face, or -1 when no UV face lies on this one.
    int32_t uvFace;
    // How its corners pair with this face's (see PairedCorner), or kPairingNone /
    // kPairingAmbiguous / kPairingSplit; the face takes UVs when this is not negative or
    // is kPairingSplit (TakesUvs). A split face names its lowest-numbered piece.
    int32_t pairing;
};

inline bool TakesUvs(const PolyFaceMatch& match)
{
    return match.pairing >= 0 || match.pairing == kPairingSplit;
}

// Which corner of the UV face pairs with corner `corner` of an n-corner face: pairing
// 2r is the rotation by r, 2r + 1 the rotation by r of the reversed order.
inline int32_t PairedCorner(int32_t pairing, int32_t corner, int32_t n)
{
    assert(pairing >= 0 && pairing < 2 * n && corner >= 0 && corner < n);
    // Both sums lie in [0, 2n): a subtraction instead of a division, which the writer's
    // loop over every corner felt.
    const int32_t r = pairing >> 1;
    const int32_t j = (pairing & 1) == 0 ? r + corner : r - corner + n;
    return j >= n ? j - n : j;
}

// How sculpt vertices correspond to UV vertices: how many have exactly one UV vertex
// within the tolerance (and of those, how many under the same number), several, or none.
struct VertexCorrespondence {
    int32_t one = 0;
    int32_t sameNumber = 0;
    int32_t several = 0;
    int32_t none = 0;
};

class CPolyMatch {
public:
    bool Matched(int32_t face) const
    {
        assert(face >= 0 && face < m_faces.GetCount());
        return TakesUvs(m_faces.GetData()[face]);
    }
    // Back to no faces and no counts, releasing the storage.
    void Clear()
    {
        m_faces.RemoveAll();
        m_splitTex.RemoveAll();
        m_splitPieces.RemoveAll();
        m_splitEdge.RemoveAll();
        m_splitOn.RemoveAll();
        m_splitPieceUsed.RemoveAll();
        m_splitFaces = 0;
        m_matched = 0;
        m_ambiguous = 0;
        m_unusedUvFaces = 0;
        m_uvFacesWithoutTexture = 0;
        m_vertices = {};
        m_tolerance = kPreserveTolerance;
    }

    CArray<PolyFaceMatch> m_faces;
    // Empty unless some face may be split: then one texture reference per sculpt corner
    // (in the sculpt's corner order), read only for faces whose pairing is kPairingSplit.
    // Sized once before the first split face is set, so that a writer may read the faces
    // already settled while later ones are being matched.
    CArray<int32_t> m_splitTex;
    // Sized with m_splitTex: for a face whose pairing is kPairingSplit, its pieces (UV
    // faces) in its first corners' entries, -1 in the rest.
    CArray<int32_t> m_splitPieces;
    // Sized with m_splitTex: for a face whose pairing is kPairingSplit, per corner c the UV
    // corner (in the UV file's corner arrays) that starts the edge of a piece standing for
    // the face's edge from c to c + 1, and that piece's corner on c: how the walk over the
    // mesh crosses the face's edges.
    CArray<int32_t> m_splitEdge;
    CArray<int32_t> m_splitOn;
    // Empty unless some face took UVs from split faces: then per UV face whether it is a
    // piece of one, for the count of unused UV faces.
    CArray<uint8_t> m_splitPieceUsed;
    // Faces that took UVs from split faces (counted in m_matched too).
    int32_t m_splitFaces = 0;
    int32_t m_matched = 0;
    int32_t m_ambiguous = 0;
    // UV faces with texture references that no sculpt face took UVs from, and UV faces
    // without them.
    int32_t m_unusedUvFaces = 0;
    int32_t m_uvFacesWithoutTexture = 0;
    VertexCorrespondence m_vertices;
    double m_tolerance = kPreserveTolerance;
};

// The zero-based texture coordinate of `uv` that corner `corner` (0 to the face's corner
// count - 1) of sculpt face `face` takes, or -1 when the face takes none.
int32_t MatchedTex(const CPolyMatch& match, const CPolyMesh& sculpt, const CPolyMesh& uv,
    int32_t face, int32_t corner);

// Whether laying UV face `uvFace` on sculpt face `face` two ways, `a` and `b` (pairings of
// faces with as many corners), gives some corner different UVs: different texture
// references whose values differ.
bool PairingsDiffer(const CPolyMesh& sculpt, int32_t face, const CPolyMesh& uv, int32_t uvFace,
    int32_t a, int32_t b);

// m_splitFaces and m_splitPieceUsed from the faces whose pairing is kPairingSplit (the
// latter empty when there are none), for a UV file of `uvFaces` faces.
void MarkSplitPieces(CPolyMatch& match, const CPolyMesh& sculpt, int32_t uvFaces);

// UV faces with texture references that no sculpt face took UVs from: neither as its
// partner nor as a piece of a split face.
int32_t CountUnusedUvFaces(const CPolyMatch& match, const CPolyMesh& uv);
