// The UV faces with texture references, found by the positions of their corners: when
// every corner of a sculpt face has exactly one spot (one set of UV vertices with equal
// coordinates) within the tolerance, the only UV faces that can lie on it are those whose
// corners stand on exactly those spots. One table lookup then replaces a walk over all
// the faces around a vertex. Keys are made from coordinates rather than from spot numbers,
// so that the table is built from the UV file alone, beside the grid that finds the spots.
#pragma once

#include "framework/array.h"
#include "mesh/poly_mesh.h"

#include <bit>
#include <cstdint>

class CUvFaceTable {
public:
    void Build(const CPolyMesh& uv);

    // A face's key is KeyStart(n) plus the SpotTerm of each corner's position: the same
    // for every order of the same positions (and the same count of each).
    static uint64_t KeyStart(int32_t n)
    {
        return uint64_t { 0x9E3779B97F4A7C15u } * static_cast<uint32_t>(n);
    }
    // Equal for equal coordinates (0 and -0 alike).
    static uint64_t SpotTerm(const ObjPoint& p)
    {
        uint64_t z = std::bit_cast<uint64_t>(p.x + 0.0) * 0xD6E8FEB86659FD93ull
            + std::bit_cast<uint64_t>(p.y + 0.0) * 0xA0761D6478BD642Full
            + std::bit_cast<uint64_t>(p.z + 0.0) * 0xE7037ED1A0B428DBull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    const void* BucketAddress(uint64_t key) const { return m_heads.GetData() + Bucket(key); }
    // The first face of the key's bucket, or -1, and where its link is, for prefetching.
    int32_t Head(uint64_t key) const { return m_heads.GetData()[Bucket(key)]; }
    const void* LinkAddress(int32_t face) const { return m_links.GetData() + face; }

    // Calls visit(face) for the faces whose key may be `key`, in file order, until it
    // returns false.
    template <class Visit> void ForEachCandidate(uint64_t key, Visit&& visit) const
    {
        if (m_heads.IsEmpty())
            return;
        const Link* links = m_links.GetData();
        const auto check = static_cast<uint32_t>(key);
        for (int32_t f = m_heads.GetData()[Bucket(key)]; f >= 0; f = links[f].next) {
            if (links[f].check == check && !visit(f))
                return;
        }
    }

private:
    uint32_t Bucket(uint64_t key) const { return static_cast<uint32_t>(key >> m_shift); }

    struct Link {
        int32_t next;
        // Low bits of the face's key: most faces of another set are passed over without
        // reading their corners.
        uint32_t check;
    };
    int m_shift = 63;
    CArray<int32_t> m_heads;
    CArray<Link> m_links;
};
