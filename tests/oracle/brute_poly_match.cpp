/*
 * Pairs each sculpt face with the first UV face, in index order, that has the same corner count, a
 * texture index on every corner and coinciding positions under some rotation or reversal. UvCorner
 * turns a pairing number into a corner, Near compares the two positions, and MatchPolyFacesBrute
 * tries the combinations. When several pairings fit, it also checks whether they would give
 * different texture coordinates.
 */
#include "oracle/oracle.h"

#include "preserve/match.h"
#include "preserve/mesh.h"

#include <cmath>
#include <vector>

namespace {

// Each axis is tested by itself, limit included: with tolerance 0.1, points 0.09 apart on all
// three axes are near although their distance is about 0.156.
bool Near(const ObjPoint& a, const ObjPoint& b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance
        && std::fabs(a.z - b.z) <= tolerance;
}

// The UV corner on sculpt corner i: rotation r forwards (even pairing) or backwards.
int32_t UvCorner(int32_t pairing, int32_t i, int32_t n)
{
    // With n = 4, pairing 5 gives r = 2 backwards, so sculpt corners 0 to 3 meet UV corners 2, 1,
    // 0, 3. At i = 3 the inner remainder is -1, and adding n brings it back into range.
    const int32_t r = pairing / 2;
    return pairing % 2 == 0 ? (r + i) % n : ((r - i) % n + n) % n;
}

} // namespace

void MatchPolyFacesBrute(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match)
{
    const int32_t faces = sculpt.FaceCount();
    match.m_faces.SetSize(faces);
    match.m_matched = 0;
    match.m_ambiguous = 0;
    for (int32_t s = 0; s < faces; ++s) {
        const int32_t n = sculpt.m_faceStarts[s + 1] - sculpt.m_faceStarts[s];
        PolyFaceMatch result { -1, kPairingNone };
        for (int32_t u = 0; u < uv.FaceCount() && result.uvFace < 0; ++u) {
            if (uv.m_faceStarts[u + 1] - uv.m_faceStarts[u] != n)
                continue;
            bool textured = true;
            for (int32_t c = 0; c < n; ++c)
                textured = textured && uv.m_cornerTex[uv.m_faceStarts[u] + c] >= 0;
            // The ambiguity check below indexes m_texCoords with these values, so a face with a
            // negative one must be skipped here.
            if (!textured)
                continue;
            std::vector<int32_t> fits;
            for (int32_t pairing = 0; pairing < 2 * n; ++pairing) {
                bool all = true;
                for (int32_t i = 0; i < n; ++i) {
                    const ObjPoint& p
                        = sculpt.m_positions[sculpt.m_cornerVertices[sculpt.m_faceStarts[s] + i]];
                    const ObjPoint& q = uv.m_positions[uv.m_cornerVertices[uv.m_faceStarts[u]
                        + UvCorner(pairing, i, n)]];
                    all = all && Near(p, q, tolerance);
                }
                if (all)
                    fits.push_back(pairing);
            }
            if (fits.empty())
                continue;
            // Pairings were tried in ascending order, so fits[0] is the lowest. Setting uvFace
            // also ends the search, even if the pairing turns ambiguous.
            result = { u, fits[0] };
            for (std::size_t a = 0; a < fits.size(); ++a) {
                for (std::size_t b = a + 1; b < fits.size(); ++b) {
                    for (int32_t i = 0; i < n; ++i) {
                        const int32_t ta
                            = uv.m_cornerTex[uv.m_faceStarts[u] + UvCorner(fits[a], i, n)];
                        const int32_t tb
                            = uv.m_cornerTex[uv.m_faceStarts[u] + UvCorner(fits[b], i, n)];
                        // Values are compared, not indices: two fits that reach equal coordinates
                        // through different entries are not ambiguous.
                        if (uv.m_texCoords[ta].u != uv.m_texCoords[tb].u
                            || uv.m_texCoords[ta].v != uv.m_texCoords[tb].v)
                            result.pairing = kPairingAmbiguous;
                    }
                }
            }
        }
        match.m_faces[s] = result;
        match.m_matched += result.pairing >= 0 ? 1 : 0;
        match.m_ambiguous += result.pairing == kPairingAmbiguous ? 1 : 0;
    }
}
