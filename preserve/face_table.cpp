#include "preserve/face_table.h"

#include "framework/prefetch.h"

#include <cstring>

bool CUvFaceTable::Build(const CPolyMesh& uv, const CStageMeter& meter)
{
    const int32_t faces = uv.FaceCount();
    int bits = 1;
    while (bits < 30 && (int32_t { 1 } << bits) < faces)
        ++bits;
    m_shift = 64 - bits;
    m_heads.SetSizeForOverwrite(int32_t { 1 } << bits);
    std::memset(
        m_heads.GetData(), 0xFF, sizeof(int32_t) * static_cast<std::size_t>(m_heads.GetCount()));
    m_links.SetSizeForOverwrite(faces);
    int32_t* heads = m_heads.GetData();
    Link* links = m_links.GetData();
    const int32_t* corners = uv.m_cornerVertices.GetData();
    // Every face's head is a cache miss once the table outgrows the cache: keys are
    // worked out some faces ahead and their heads asked for then.
    constexpr int32_t kRing = 32;
    constexpr int32_t kAhead = 24;
    struct Keyed {
        uint64_t key;
        bool textured;
    };
    Keyed ring[kRing] {};
    const auto keyOf = [&](int32_t f) {
        Keyed& keyed = ring[f % kRing];
        keyed.textured = uv.HasTexture(f);
        if (keyed.textured) {
            keyed.key = Key(corners + uv.FirstCorner(f), uv.CornerCount(f));
            Prefetch(heads + Bucket(keyed.key));
        }
    };
    // From the back, so that every chain runs in file order.
    for (int32_t f = faces - 1; f >= 0 && f >= faces - kAhead; --f)
        keyOf(f);
    return MeteredChunksBackwards(faces, meter, [&](int32_t first, int32_t last) {
        for (int32_t f = last - 1; f >= first; --f) {
            if (f >= kAhead)
                keyOf(f - kAhead);
            const Keyed keyed = ring[f % kRing];
            if (!keyed.textured) {
                links[f] = { -1, 0 };
                continue;
            }
            const uint32_t bucket = Bucket(keyed.key);
            links[f] = { heads[bucket], static_cast<uint32_t>(keyed.key) };
            heads[bucket] = f;
        }
    });
}
