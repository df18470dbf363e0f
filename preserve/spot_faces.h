// The UV faces with texture references around each spot (a set of UV vertices with equal
// coordinates, named by the lowest-numbered of them), or around each group of spots (a
// bucket of the tolerance grid), for sculpt faces with a corner that has several spots
// within the tolerance: each lists its faces by corner count, then in file order, each
// face once however many of its corners stand on it. Faces of another corner count are
// passed over by a binary search, not one by one: a spot that every face of a collapsed
// mesh stands on may hold faces of every size.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "preserve/mesh.h"

#include <algorithm>
#include <cstdint>

class CSpotFaces {
public:
    // Lists under `keys` keys: keyOf holds, per UV vertex, the key it stands under (below
    // `keys`) or a negative number for none, or is null when each vertex is its own key.
    // `uv` must outlive the lists. `meter` hears how far the build has got, once per chunk
    // of faces; when it asks to stop, returns false with the lists unusable.
    bool Build(
        const CPolyMesh& uv, int32_t keys, const int32_t* keyOf, const CStageMeter& meter = {});

    // How many faces stand under `key`.
    int32_t Count(int32_t key) const
    {
        return m_starts.GetData()[key + 1] - m_starts.GetData()[key];
    }

    // Calls visit(face) for the faces of `n` corners under `key` that come before face
    // `before`, in file order, until visit returns false.
    template <class Visit> void ForEach(int32_t key, int32_t n, int32_t before, Visit&& visit) const
    {
        const int32_t* faces = m_faces.GetData();
        const CPolyMesh& uv = *m_uv;
        const int32_t* first
            = std::lower_bound(faces + m_starts.GetData()[key], faces + m_starts.GetData()[key + 1],
                n, [&](int32_t face, int32_t corners) { return uv.CornerCount(face) < corners; });
        for (const int32_t* end = faces + m_starts.GetData()[key + 1];
             first < end && *first < before && uv.CornerCount(*first) == n; ++first) {
            if (!visit(*first))
                return;
        }
    }

private:
    const CPolyMesh* m_uv = nullptr;
    // Faces under key k: m_faces[m_starts[k] .. m_starts[k + 1]).
    CArray<int32_t> m_starts;
    CArray<int32_t> m_faces;
};
