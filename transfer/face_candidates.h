// For a corner of a sculpt face, the UV-source faces that could coincide with the face:
// those with a corner closer than the tolerance to it, in increasing face order. Every
// other UV-source face fails the coincidence test at that corner.
//
// Spots. Vertices on the same position are alike to every distance, so they share one key
// and their faces one list. So do the positions of a clique: positions each within the
// tolerance of every other and of no position outside it (a seam whose twins differ in
// their last bits). Any number of vertices on one spot then costs one list, not one list
// per vertex. Only positions near each other without forming a clique (a chain of points
// less than the tolerance apart) keep a key each and are gathered through the grid when
// asked for; they cost time in proportion to how many distinct positions lie near.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "framework/chunk_pool.h"
#include "mesh/obj_mesh.h"
#include "transfer/position_grid.h"
#include "transfer/vertex_faces.h"

#include <cassert>
#include <cstdint>

class CFaceCandidates {
public:
    // Every vertex index of faces[0 .. faceCount) must lie in [0, positionCount). The
    // positions must outlive this object. Tells `meter` how far the build has got, once
    // per chunk; false, with the index unusable, when it asks to stop. With `pool` (may be
    // null), on its threads, with the same answers.
    bool Build(const ObjVec3* positions, int32_t positionCount, const ObjQuad* faces,
        int32_t faceCount, float tolerance, const CStageMeter& meter = {},
        CChunkPool* pool = nullptr);

    // A searcher's own scratch for Look and the union walk, so that several threads can
    // search one index at once, each through a walk of its own.
    class CWalk;

    // What lies near one corner.
    struct Near {
        // How many faces are listed under the spots near the corner (a face under several
        // of them counts once for each); 0 when nothing lies near it.
        int32_t count;
        // The key whose list [Begin(key), End(key)) holds exactly the faces near the
        // corner, or -1 when they are spread over several keys (walk them with
        // StartUnion and NextInUnion) or there are none.
        int32_t key;
    };

    // The faces near a corner on `vertex` (in range). `slot` (0 to 3) keeps the spots of
    // a corner near several of them in `walk` for StartUnion, until the next Look with
    // that slot.
    Near Look(int32_t vertex, int slot, CWalk& walk) const
    {
        assert(vertex >= 0 && vertex < m_positionCount && slot >= 0 && slot < 4);
        // Most vertices stand alone: answered here, in the matching loop.
        if (m_kind.GetData()[vertex] == kAlone)
            return { m_facesOf.Count(vertex), vertex };
        return LookAround(vertex, slot, walk);
    }

    const int32_t* Begin(int32_t key) const { return m_facesOf.Begin(key); }
    const int32_t* End(int32_t key) const { return m_facesOf.End(key); }

    // Walks the faces of the last Look through `slot` of `walk` that answered key -1, in
    // increasing order, each once: NextInUnion gives the next one, false once there are no
    // more.
    void StartUnion(int slot, CWalk& walk) const;
    static bool NextInUnion(CWalk& walk, int32_t& face);

    // The key of every vertex, or null when each vertex is its own key: a UV-source face
    // lies near a corner whose Look answered key k exactly when one of its corners has key k.
    const int32_t* Keys() const { return m_keys.GetCount() > 0 ? m_keys.GetData() : nullptr; }
    int32_t KeyOf(int32_t vertex) const
    {
        return m_keys.GetCount() > 0 ? m_keys.GetData()[vertex] : vertex;
    }

    // A hint that Look(vertex) comes soon: starts loading the first faces it will name.
    // Any int32 is accepted.
    void Prefetch(int32_t vertex) const;

private:
    // What lies near a vertex, settled once when the index is built.
    enum : uint8_t {
        // A position that is not finite (its distance to anything is infinite or NaN), or
        // a tolerance that admits no pair at all.
        kNothingNear = 0,
        // No other position within the tolerance: the vertex is its own key.
        // CPositionGrid's MarkAlone writes this value.
        kAlone = 1,
        // On a spot shared with other vertices (one position, or a clique): the spot's key.
        kOnSpot = 2,
        // Near positions that form no clique: the vertex's position is its key, and the
        // keys near it are gathered through the grid.
        kInCrowd = 3,
    };

    Near LookAround(int32_t vertex, int slot, CWalk& walk) const;
    // Whether each vertex is its own key, so that face lists by vertex are lists by key.
    bool EveryVertexItsOwnKey(CChunkPool* pool) const;
    // False when `meter` asked to stop.
    bool GroupCrowdedVertices(int32_t crowdedCount, float tolerance, const CStageMeter& meter);

    const ObjVec3* m_positions = nullptr;
    int32_t m_positionCount = 0;
    const ObjQuad* m_faces = nullptr;
    double m_limit = 0.0;
    // Per vertex: kNothingNear, kAlone, kOnSpot or kInCrowd.
    CArray<uint8_t> m_kind;
    // Per vertex, its key; empty while every vertex is its own key.
    CArray<int32_t> m_keys;
    CVertexFaces m_facesOf;
    // The distinct positions of the vertices in a crowd, with their keys, for Look.
    CPositionGrid m_crowdGrid;
    CArray<int32_t> m_crowdKey;
};

class CFaceCandidates::CWalk {
    friend class CFaceCandidates;

    // Scratch list of int32 that keeps its storage between uses.
    class CScratch {
    public:
        void Clear() { m_count = 0; }
        void Push(int32_t value)
        {
            if (m_count == m_items.GetCount())
                m_items.SetSize(m_count < 8 ? 8 : 2 * m_count);
            m_items.GetData()[m_count++] = value;
        }
        int32_t Count() const { return m_count; }
        int32_t* begin() { return m_items.GetData(); }
        int32_t* end() { return m_items.GetData() + m_count; }

    private:
        CArray<int32_t> m_items;
        int32_t m_count = 0;
    };

    CScratch m_nearKeys[4];
    // The union walk: one (next face, list) entry per list not yet used up, as a heap.
    struct Head {
        int32_t face;
        int32_t list;
    };
    CArray<Head> m_heads;
    CArray<const int32_t*> m_listAt;
    CArray<const int32_t*> m_listEnd;
    int32_t m_headCount = 0;
    int32_t m_lastGiven = -1;
};
