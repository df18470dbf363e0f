// The UV faces with texture references around each spot (a set of UV vertices with equal
// coordinates, named by the lowest-numbered of them), for sculpt faces with a corner that
// has several spots within the tolerance: each spot lists its faces by corner count, then
// in file order, each face once however many of its corners stand on the spot. Faces of
// another corner count are passed over by a binary search, not one by one: a spot that
// every face of a collapsed mesh stands on may hold faces of every size.
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"

#include <algorithm>
#include <cstdint>

class CSpotFaces {
public:
    // `spotOf` holds, per UV vertex, its spot or a negative number for none, or is null
    // when every vertex is a spot of its own (CPointGrid::SpotOf). `uv` must outlive the
    // lists.
    void Build(const CPolyMesh& uv, const int32_t* spotOf);

    // How many faces stand on `spot`.
    int32_t Count(int32_t spot) const
    {
        return m_starts.GetData()[spot + 1] - m_starts.GetData()[spot];
    }

    // Calls visit(face) for the faces of `n` corners on `spot` that come before face
    // `before`, in file order, until visit returns false.
    template <class Visit>
    void ForEach(int32_t spot, int32_t n, int32_t before, Visit&& visit) const
    {
        const int32_t* faces = m_faces.GetData();
        const CPolyMesh& uv = *m_uv;
        const int32_t* first = std::lower_bound(faces + m_starts.GetData()[spot],
            faces + m_starts.GetData()[spot + 1], n,
            [&](int32_t face, int32_t corners) { return uv.CornerCount(face) < corners; });
        for (const int32_t* end = faces + m_starts.GetData()[spot + 1];
             first < end && *first < before && uv.CornerCount(*first) == n; ++first) {
            if (!visit(*first))
                return;
        }
    }

private:
    const CPolyMesh* m_uv = nullptr;
    // Faces of spot s: m_faces[m_starts[s] .. m_starts[s + 1]).
    CArray<int32_t> m_starts;
    CArray<int32_t> m_faces;
};
