// The UV faces with texture references, found by the spots of their corners (a spot: the
// UV vertices with equal coordinates, named by the lowest-numbered of them): when every
// corner of a sculpt face has exactly one spot within the tolerance, the only UV faces
// that can lie on it are those whose corners stand on exactly those spots. One table
// lookup then replaces a walk over all the faces around a vertex.
//
// In most files every vertex is a spot of its own, so a table keyed by the faces' own
// vertices is built from the UV file alone, beside the grid that finds the spots. The
// faces with a corner on a later vertex of a spot (a seam split into copies, a vertex
// among loose ones at the origin) go into a second table, keyed by spots, once the spots
// are known: a face is found in the one or the other.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "framework/chunk_pool.h"
#include "preserve/mesh.h"

#include <cstdint>

class CUvFaceTable {
public:
    // Every textured face, keyed by its vertices. `meter` hears how far the build has got,
    // once per chunk of faces; when it asks to stop, both builds return false with the
    // table empty.
    // `threads` threads build it (the caller one of them); the table is the same for every
    // count.
    bool Build(const CPolyMesh& uv, const CStageMeter& meter = {}, int threads = 1);
    // Only the textured faces with a corner that is not the first vertex of its spot,
    // keyed by spots. `spotOf` holds each UV vertex's spot, or a negative number for
    // none: a face with such a corner lies on nothing and is left out.
    bool BuildBySpot(
        const CPolyMesh& uv, const int32_t* spotOf, const CStageMeter& meter = {}, int threads = 1);
    bool IsEmpty() const { return m_faces == 0; }

    // A face's key is KeyStart(n) plus the KeyTerm of each corner's vertex (or spot): the
    // same for every order of the same vertices (and the same count of each).
    static uint64_t KeyStart(int32_t n)
    {
        return uint64_t { 0x9E3779B97F4A7C15u } * static_cast<uint32_t>(n);
    }
    static uint64_t KeyTerm(int32_t vertex)
    {
        uint64_t z = static_cast<uint32_t>(vertex) + 0x632BE59BD9B4E019ull;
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
        if (m_faces == 0)
            return;
        const Link* links = m_links.GetData();
        const auto check = static_cast<uint32_t>(key);
        for (int32_t f = m_heads.GetData()[Bucket(key)]; f >= 0; f = links[f].next) {
            if (links[f].check == check && !visit(f))
                return;
        }
    }

private:
    template <class Listed, class Term>
    bool BuildOf(const CPolyMesh& uv, int32_t listed, Listed&& isListed, Term&& term,
        const CStageMeter& meter, int threads);
    // The chains of BuildOf, on a pool's threads; the heads and sizes are set.
    template <class Listed, class Term>
    bool ChainOnThreads(CChunkPool& pool, const CPolyMesh& uv, Listed&& isListed, Term&& term,
        const CStageMeter& meter);
    void Clear();
    uint32_t Bucket(uint64_t key) const { return static_cast<uint32_t>(key >> m_shift); }

    struct Link {
        int32_t next;
        // Low bits of the face's key: most faces of another set are passed over without
        // reading their corners.
        uint32_t check;
    };
    int m_shift = 63;
    // How many faces are listed.
    int32_t m_faces = 0;
    CArray<int32_t> m_heads;
    CArray<Link> m_links;
};
