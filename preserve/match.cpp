/*
 * Answers questions about a finished match: which texture reference a sculpt corner takes, whether
 * two pairings of one UV face disagree, and how many UV faces went unused. Corners of whole
 * partners are translated through PairedCorner, while split faces read their stored references.
 * Once faces are split, MarkSplitPieces has to run before CountUnusedUvFaces, which knows of
 * pieces only by the flags it leaves.
 */
#include "preserve/match.h"

#include "common/unused_faces.h"

int32_t MatchedTex(const CPolyMatch& match, const CPolyMesh& sculpt, const CPolyMesh& uv,
    int32_t face, int32_t corner)
{
    const PolyFaceMatch m = match.m_faces[face];
    // Tested before the negative check below, since kPairingSplit is -3 and yet the face takes
    // UVs.
    if (m.pairing == kPairingSplit)
        return match.m_splitTex[sculpt.FirstCorner(face) + corner];
    if (m.pairing < 0)
        return -1;
    const int32_t n = sculpt.CornerCount(face);
    assert(corner >= 0 && corner < n);
    assert(uv.CornerCount(m.uvFace) == n);
    // On a quad, pairing 3 is r = 1 reversed: corners 0, 1, 2, 3 take UV corners 1, 0, 3, 2.
    return uv.m_cornerTex[uv.FirstCorner(m.uvFace) + PairedCorner(m.pairing, corner, n)];
}

bool PairingsDiffer(const CPolyMesh& sculpt, int32_t face, const CPolyMesh& uv, int32_t uvFace,
    int32_t a, int32_t b)
{
    const int32_t n = sculpt.CornerCount(face);
    assert(uv.CornerCount(uvFace) == n);
    const int32_t* tex = uv.m_cornerTex.GetData() + uv.FirstCorner(uvFace);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ta = tex[PairedCorner(a, i, n)];
        const int32_t tb = tex[PairedCorner(b, i, n)];
        if (ta == tb)
            continue;
        // Different references can hold equal values, and such a corner does not tell the pairings
        // apart.
        const ObjUV ua = uv.m_texCoords[ta];
        const ObjUV ub = uv.m_texCoords[tb];
        if (ua.u != ub.u || ua.v != ub.v)
            return true;
    }
    return false;
}

void MarkSplitPieces(CPolyMatch& match, const CPolyMesh& sculpt, int32_t uvFaces)
{
    const PolyFaceMatch* faces = match.m_faces.GetData();
    match.m_splitFaces = 0;
    match.m_splitPieceUsed.RemoveAll();
    for (int32_t f = 0, count = match.m_faces.GetCount(); f < count; ++f) {
        if (faces[f].pairing != kPairingSplit)
            continue;
        // Sized at the first split face only, so the array stays empty without one; unmarked
        // entries have to read as zero.
        if (match.m_splitFaces++ == 0)
            match.m_splitPieceUsed.SetSize(uvFaces);
        // A face of n corners has at most n - 2 pieces, so the list ends in a -1.
        const int32_t* pieces = match.m_splitPieces.GetData() + sculpt.FirstCorner(f);
        for (int32_t c = 0; pieces[c] >= 0; ++c) {
            assert(c < sculpt.CornerCount(f) - 2);
            match.m_splitPieceUsed[pieces[c]] = 1;
        }
    }
}

int32_t CountUnusedUvFaces(const CPolyMatch& match, const CPolyMesh& uv)
{
    const PolyFaceMatch* faces = match.m_faces.GetData();
    const uint8_t* pieces
        = match.m_splitPieceUsed.IsEmpty() ? nullptr : match.m_splitPieceUsed.GetData();
    // Only a pairing from 0 up makes uvFace a used partner; pieces of split faces are excluded by
    // their flags.
    return CountUnusedFaces(
        match.m_faces.GetCount(),
        [faces](int32_t f) { return faces[f].pairing >= 0 ? faces[f].uvFace : -1; }, uv.FaceCount(),
        [&](int32_t u) { return uv.HasTexture(u) && (pieces == nullptr || pieces[u] == 0); });
}
