// The UV faces with texture references, found by the set of their vertices: when every
// corner of a sculpt face has exactly one UV vertex within the tolerance, the only UV
// faces that can lie on it are those made of exactly those UV vertices. One table lookup
// then replaces a walk over all the faces around a vertex.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "preserve/mesh.h"

#include <cstdint>

class CUvFaceTable {
public:
    // Tells `meter` how far it has got, once per chunk of faces; false, with the table
    // unusable, when it asks to stop.
    bool Build(const CPolyMesh& uv, const CStageMeter& meter = {});

    // The same for every order of the same vertices (and the same count of each).
    static uint64_t Key(const int32_t* vertices, int32_t n)
    {
        uint64_t key = uint64_t { 0x9E3779B97F4A7C15u } * static_cast<uint32_t>(n);
        for (int32_t i = 0; i < n; ++i) {
            uint64_t z = static_cast<uint32_t>(vertices[i]) + 0x632BE59BD9B4E019ull;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            key += z ^ (z >> 31);
        }
        return key;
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
