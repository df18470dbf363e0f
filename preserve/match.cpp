#include "preserve/match.h"

int32_t MatchedTex(const CPolyMatch& match, const CPolyMesh& sculpt, const CPolyMesh& uv,
    int32_t face, int32_t corner)
{
    const PolyFaceMatch m = match.m_faces[face];
    if (m.pairing < 0)
        return -1;
    const int32_t n = sculpt.CornerCount(face);
    assert(corner >= 0 && corner < n);
    assert(uv.CornerCount(m.uvFace) == n);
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
        const ObjUV ua = uv.m_texCoords[ta];
        const ObjUV ub = uv.m_texCoords[tb];
        if (ua.u != ub.u || ua.v != ub.v)
            return true;
    }
    return false;
}
