/*
 * Chains the textured faces by corner key in a power-of-two table, one link per face.
 */
#include "transfer/uv_face_table.h"

#include <cstring>

void CUvFaceTable::Build(const CPolyMesh& uv)
{
    const int32_t faces = uv.FaceCount();
    // At least one bit, as shifting a 64-bit key by 64 is undefined; 5 faces give 3 bits, 8
    // buckets, shift 61.
    int bits = 1;
    while (bits < 30 && (int32_t { 1 } << bits) < faces)
        ++bits;
    m_shift = 64 - bits;
    m_heads.SetSizeForOverwrite(int32_t { 1 } << bits);
    // Bytes of 0xFF make every head -1, which ends a chain.
    std::memset(
        m_heads.GetData(), 0xFF, sizeof(int32_t) * static_cast<std::size_t>(m_heads.GetCount()));
    m_links.SetSizeForOverwrite(faces);
    int32_t* heads = m_heads.GetData();
    Link* links = m_links.GetData();
    const int32_t* corners = uv.m_cornerVertices.GetData();
    // From the back, so that every chain runs in file order.
    for (int32_t f = faces - 1; f >= 0; --f) {
        if (!uv.HasTexture(f)) {
            // Joins no chain, so no lookup reaches it.
            links[f] = { -1, 0 };
            continue;
        }
        const uint64_t key = Key(corners + uv.FirstCorner(f), uv.CornerCount(f));
        const uint32_t bucket = Bucket(key);
        links[f] = { heads[bucket], static_cast<uint32_t>(key) };
        heads[bucket] = f;
    }
}
